// The communication dialog, the trace window and the send-button colours, driven offscreen by
// object name, against a real store and pseudo-terminal peers.
#include "ui/messages.h"
#include "store/uitext.h"
#include "card/virtualcardtransport.h"
#include "link/link.h"
#include "link/ui/sendbutton.h"
#include "link/ui/communicationdialog.h"
#include "link/ui/terminalwindow.h"
#include "ptypeer.h"
#include "support/storefixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using qv::Messages;
using qvtest::PtyPeer;
using qvtest::Reply;

namespace {

template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

void answerAt(PtyPeer& peer, int baud)
{
    peer.respond = [baud](const QByteArray& frame, int at) -> QByteArray {
        if (frame.at(8) == 'g' && at == baud)
            return Reply('g', QByteArray::fromHex("08043030313030 0A00 30 010203"));
        if (frame.at(8) == 'Q')
            return Reply('Q', {});
        return {};
    };
}

// Types a port into the editable chooser and presses Return, as an operator would.
void typePort(QComboBox* comsel, const QString& port)
{
    comsel->lineEdit()->setText(port);
    QTest::keyClick(comsel->lineEdit(), Qt::Key_Return);
}

} // namespace

class TestLinkUi : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Messages::setSilent(true);
        Messages::takeShown();
    }

    void ttermTracesFramesOnlyWhenEnabled();
    void ttermKeepsTheNewestLinesOfAFlood();
    void commufLoadsAndSavesEvenOnCancel();
    void commufTypedPortOpensAndIsStored();
    void commufPortChangeFailureShowsLocalisedText();
    void commufRateChangeSendsQThenReopens();
    void commufProbeFindsCard();
    void commufProbeFindsNothing();
    void startupOpenPaths();
    void lostPortShowsOneMessage();
    void commufReconnectsAndListIsClickable();
    void virtualCardShownInTheLanguageStoredByOneName();
    void sendButtonTurnsWhiteOnlyForItsReply();
};

void TestLinkUi::ttermTracesFramesOnlyWhenEnabled()
{
    qv::Link link;
    qv::TerminalWindow term(&link);
    QCOMPARE(term.objectName(), QStringLiteral("Tterm"));
    QCOMPARE(term.windowTitle(), QStringLiteral("终端"));
    auto* out = child<QPlainTextEdit>(&term, "RzMemo1");
    auto* in = child<QPlainTextEdit>(&term, "RzMemo2");
    QVERIFY(!child<QCheckBox>(&term, "started")->isChecked());
    QVERIFY(child<QCheckBox>(&term, "RzCheckBox1")->isChecked());

    link.send(qv::cmd::ScreenControl(qv::cmd::Screen::On));
    QVERIFY(out->toPlainText().isEmpty());

    child<QCheckBox>(&term, "started")->setChecked(true);
    link.send(qv::cmd::ScreenControl(qv::cmd::Screen::On));
    QCOMPARE(out->toPlainText(), QStringLiteral("51 56 00 0D 0B 00 00 00 4B 31 01 3B AA "));
    // Lines that follow within a quarter of a second come together.
    child<QCheckBox>(&term, "RzCheckBox1")->setChecked(false);
    link.send(qv::cmd::ScreenControl(qv::cmd::Screen::On));
    QTRY_COMPARE(out->document()->lastBlock().text(), QStringLiteral("QV\\x00\\x0D\\x0B\\x00\\x00\\x00K1\\x01;\\xAA"));
    // A program block is kilobytes long: one summary line, whether or not a port takes it.
    QByteArray header(30, '\0');
    header[11] = char(7);
    header[13] = char(3);
    header[14] = char(2);
    QByteArray block = qv::BuildFrame(header.mid(9) + QByteArray(4096, '\xFF'), 'A');
    link.writeRaw(block);
    QTRY_COMPARE(out->document()->lastBlock().text(), QStringLiteral("A slot=7 page=2/3 length=%1").arg(block.size()));
    QCOMPARE(out->document()->blockCount(), 3);

    link.receive(Reply('K', "2", 1) + QByteArray::fromHex("5156"));
    QCOMPARE(in->toPlainText(), QStringLiteral("K status=01 data=32"));
    child<QCheckBox>(&term, "RzCheckBox3")->setChecked(false);
    link.receive(Reply('h', QByteArray::fromHex("2403")).mid(2));
    link.receive(Reply('A', QByteArray::fromHex("5C07")));
    QTRY_COMPARE(in->document()->lastBlock().text(), QStringLiteral("A status=00 data=\\\\\\x07"));

    QTest::mouseClick(child<QPushButton>(&term, "RzBitBtn1"), Qt::LeftButton);
    QVERIFY(out->toPlainText().isEmpty());
    QTest::mouseClick(child<QPushButton>(&term, "RzBitBtn2"), Qt::LeftButton);
    QVERIFY(in->toPlainText().isEmpty());
}

void TestLinkUi::ttermKeepsTheNewestLinesOfAFlood()
{
    qv::Link link;
    qv::TerminalWindow term(&link);
    term.setLanguage(3);
    child<QCheckBox>(&term, "started")->setChecked(true);
    QTextDocument* in = child<QPlainTextEdit>(&term, "RzMemo2")->document();
    const auto replies = [](int from, int to) {
        QByteArray bytes;
        for (int n = from; n <= to; ++n)
            bytes += Reply('A', QByteArray::number(n));
        return bytes;
    };
    const auto line = [](int n) -> QString {
        return QStringLiteral("A status=00 data=") + QString::fromLatin1(QByteArray::number(n).toHex(' ').toUpper());
    };
    // A thousand replies in one piece: the first shows at once, the newest come together after it,
    // and the list says how many it never showed.
    link.receive(replies(1, 1000));
    QCOMPARE(in->blockCount(), 1);
    QTRY_COMPARE(in->lastBlock().text(), line(1000));
    QCOMPARE(in->blockCount(), 1 + qv::TerminalWindow::kLinesPerUpdate);
    QCOMPARE(in->findBlockByNumber(1).text(), QStringLiteral("… 500 more lines not shown"));
    QCOMPARE(in->findBlockByNumber(2).text(), line(1000 - qv::TerminalWindow::kLinesPerUpdate + 2));
    // The flood goes on: the list keeps its newest lines.
    for (int n = 1001; n <= 12000; n += 1000) {
        link.receive(replies(n, n + 999));
        QTRY_COMPARE(in->lastBlock().text(), line(n + 999));
    }
    QCOMPARE(in->blockCount(), qv::TerminalWindow::kMaxLines);
}

void TestLinkUi::commufLoadsAndSavesEvenOnCancel()
{
    qvtest::StoreFixture f;
    f.store->setCommSettings({3, '4', {}});
    qv::Link link;
    qv::CommunicationDialog dialog(f.store.get(), &link);
    QCOMPARE(dialog.objectName(), QStringLiteral("Tcommuf"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("通讯设置"));
    auto* comsel = child<QComboBox>(&dialog, "comsel");
    auto* rate = child<QComboBox>(&dialog, "RzComboBox3");
    QCOMPARE(rate->currentText(), QStringLiteral("57600"));
    // Only ports that exist are offered: no list of COM names that may not be there.
    for (int i = 0; i < comsel->count(); ++i)
        QVERIFY2(qv::HardwarePorts().contains(comsel->itemText(i)), qPrintable(comsel->itemText(i)));

    // A virtual card installed after the dialog was built is offered at the next opening.
    qv::SetVirtualCardFactory([] { return std::unique_ptr<qv::Transport>(); });
    dialog.showSettings();
    qv::SetVirtualCardFactory(nullptr);
    QVERIFY(comsel->findText(qv::kVirtualCardPort) >= 0);
    QCOMPARE(child<QListWidget>(&dialog, "RzTabbedListBox1")->findItems(qv::kVirtualCardPort, Qt::MatchExactly).size(),
             1);
    QVERIFY(dialog.isVisible());
    // The stored COM number is shown as the device it opens.
    QCOMPARE(comsel->currentText(), qv::DeviceForComIndex(3));
    QCOMPARE(rate->currentText(), QStringLiteral("19200"));
    comsel->lineEdit()->setText(qv::DeviceForComIndex(5));
    rate->setCurrentIndex(rate->findText(QStringLiteral("9600")));
    QTest::mouseClick(child<QPushButton>(&dialog, "RzBitBtn2"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    qv::CommSettings saved = f.store->commSettings();
    QCOMPARE(saved.port, 5);
    QCOMPARE(saved.rateCode, int('3'));
    QVERIFY(saved.device.isEmpty());

    // The close box saves too.
    dialog.showSettings();
    rate->setCurrentIndex(rate->findText(QStringLiteral("115200")));
    dialog.close();
    QCOMPARE(f.store->commSettings().rateCode, int('7'));
}

void TestLinkUi::commufTypedPortOpensAndIsStored()
{
    qvtest::StoreFixture f;
    PtyPeer peer;
    qv::Link link;
    qv::CommunicationDialog dialog(f.store.get(), &link);
    dialog.showSettings();
    typePort(child<QComboBox>(&dialog, "comsel"), peer.path());
    QVERIFY(link.isOpen());
    QCOMPARE(link.portName(), peer.path());
    QCOMPARE(link.portCaption(), peer.path() + QStringLiteral(", 57600"));
    QVERIFY(Messages::takeShown().isEmpty());
    // Return only confirmed the port: no button of the dialog went off with it.
    QTest::qWait(300);
    QVERIFY(peer.frames.isEmpty());
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(child<QPushButton>(&dialog, "RzBitBtn1"), Qt::LeftButton);
    QCOMPARE(f.store->commSettings().device, peer.path());

    // Reopened from the store, the typed port is shown again.
    qv::CommunicationDialog again(f.store.get(), &link);
    again.load();
    QCOMPARE(child<QComboBox>(&again, "comsel")->currentText(), peer.path());
    QCOMPARE(again.selectedPort(), peer.path());
}

void TestLinkUi::commufPortChangeFailureShowsLocalisedText()
{
    qvtest::StoreFixture f;
    qv::Link link;
    qv::CommunicationDialog dialog(f.store.get(), &link);
    dialog.setPortErrorText(QStringLiteral("Cannot open the port!"));
    dialog.showSettings();
    typePort(child<QComboBox>(&dialog, "comsel"), QStringLiteral("/dev/quorvex-missing"));
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("Cannot open the port!")});
    QVERIFY(!link.isOpen());
    dialog.reject();
}

void TestLinkUi::commufRateChangeSendsQThenReopens()
{
    qvtest::StoreFixture f;
    PtyPeer peer;
    answerAt(peer, 0);
    f.store->setCommSettings({0, '6', peer.path()});
    qv::Link link;
    QVERIFY(link.openPort(peer.path(), 57600));
    qv::CommunicationDialog dialog(f.store.get(), &link);
    dialog.showSettings();
    auto* rate = child<QComboBox>(&dialog, "RzComboBox3");
    auto* send = child<QPushButton>(&dialog, "RzBitBtn3");
    rate->setCurrentIndex(rate->findText(QStringLiteral("19200")));
    QSignalSpy opened(&link, &qv::Link::portOpened);
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(qv::SendButton::isSent(send));
    QVERIFY(opened.wait(2000));
    QCOMPARE(peer.frames.value(0), QByteArray::fromHex("5156000D0B0000005134 0144AA"));
    QCOMPARE(link.baudRate(), 19200);
    QCOMPARE(peer.baud(), 19200);
    QTRY_VERIFY(!qv::SendButton::isSent(send));
    QVERIFY(Messages::takeShown().isEmpty());

    // The port cannot be reopened: the fixed text of the rate change.
    typePort(child<QComboBox>(&dialog, "comsel"), QStringLiteral("/dev/quorvex-missing"));
    Messages::takeShown();
    QTest::mouseClick(send, Qt::LeftButton);
    QStringList shown;
    QTRY_VERIFY((shown += Messages::takeShown()).size() >= 1);
    QCOMPARE(shown, QStringList{QStringLiteral(" 打开端口错误!         ")});
    dialog.reject();
}

void TestLinkUi::commufProbeFindsCard()
{
    qvtest::StoreFixture f;
    PtyPeer card;
    answerAt(card, 57600);
    qv::Link link;
    qv::CommunicationDialog dialog(f.store.get(), &link);
    dialog.setProbePorts([&] { return QStringList{card.path()}; });
    auto* button = child<QPushButton>(&dialog, "RzBitBtn4");
    auto* result = child<QLabel>(&dialog, "RzLabel3");
    QSignalSpy done(&dialog, &qv::CommunicationDialog::probeFinished);
    dialog.findCard();
    QVERIFY(dialog.isVisible());
    QVERIFY(button->isVisible());
    QVERIFY(!button->isEnabled());
    QVERIFY(done.wait(3000));
    QCOMPARE(done.first().at(0).toBool(), true);
    QCOMPARE(result->text(), QStringLiteral("在 ") + card.path() + QStringLiteral(" 检测到控制卡,波特率为:57600"));
    QVERIFY(button->isEnabled());
    QCOMPARE(child<QComboBox>(&dialog, "comsel")->currentText(), card.path());
    QCOMPARE(child<QComboBox>(&dialog, "RzComboBox3")->currentText(), QStringLiteral("57600"));
    QCOMPARE(link.portCaption(), QStringLiteral("串口:") + card.path() + QStringLiteral(", 57600"));
    // The result reaches the store when the dialog closes.
    QCOMPARE(f.store->commSettings().device, QString());
    dialog.accept();
    QCOMPARE(f.store->commSettings().device, card.path());
    QCOMPARE(f.store->commSettings().rateCode, int('6'));
}

void TestLinkUi::commufProbeFindsNothing()
{
    qvtest::StoreFixture f;
    PtyPeer silent;
    qv::Link link;
    qv::CommunicationDialog dialog(f.store.get(), &link);
    dialog.setProbePorts([&] { return QStringList{silent.path()}; });
    QSignalSpy done(&dialog, &qv::CommunicationDialog::probeFinished);
    dialog.showSettings();
    QTest::mouseClick(child<QPushButton>(&dialog, "RzBitBtn4"), Qt::LeftButton);
    QVERIFY(done.wait(3000));
    QCOMPARE(done.first().at(0).toBool(), false);
    // No port was in use before: nothing to put back.
    QCOMPARE(child<QLabel>(&dialog, "RzLabel3")->text(), QStringLiteral("没有检测到控制卡"));
    QVERIFY(!link.isOpen());

    // With a port in use, the label says the link is back on it.
    PtyPeer inUse;
    QVERIFY(link.openPort(inUse.path(), 9600));
    dialog.setLanguage(3);
    done.clear();
    QTest::mouseClick(child<QPushButton>(&dialog, "RzBitBtn4"), Qt::LeftButton);
    QVERIFY(done.wait(5000));
    QCOMPARE(child<QLabel>(&dialog, "RzLabel3")->text(),
             QStringLiteral("No card was found\nReopened the previous port: ") + inUse.path() +
                 QStringLiteral(", 9600"));
    // The result is said again when the language changes, the port's name kept.
    dialog.setLanguage(2);
    QCOMPARE(child<QLabel>(&dialog, "RzLabel3")->text(),
             QStringLiteral("沒有偵測到控制卡\n已恢復原來的連接埠 ") + inUse.path() + QStringLiteral(", 9600"));
    QVERIFY(link.isOpen());
    QCOMPARE(link.portName(), inUse.path());
    QVERIFY(child<QPushButton>(&dialog, "RzBitBtn4")->isEnabled());
    dialog.reject();
}

void TestLinkUi::startupOpenPaths()
{
    qvtest::StoreFixture f;
    PtyPeer peer;
    qv::Link link;
    qv::CommunicationDialog dialog(f.store.get(), &link);
    const QString missing = QStringLiteral("/dev/quorvex-missing");

    f.store->setCommSettings({0, '6', peer.path()});
    QCOMPARE(qv::OpenPortAtStartup(nullptr, &link, f.store.get(), &dialog, {}), qv::StartupOutcome::Opened);
    QCOMPARE(link.portCaption(), peer.path() + QStringLiteral(", 57600"));
    QVERIFY(Messages::takeShown().isEmpty());

    f.store->setCommSettings({2, '3', missing});
    QCOMPARE(qv::OpenPortAtStartup(nullptr, &link, f.store.get(), &dialog, {}), qv::StartupOutcome::NoPort);
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("    打开端口错误! 未找到串口    ")});
    QVERIFY(!link.isOpen());
    // The pane says which port is missing instead of showing it as if it were open, in the
    // operator's language, and the link remembers it to be tried again.
    QCOMPARE(link.portCaption(), QStringLiteral("未找到端口 ") + missing);
    QCOMPARE(link.portName(), missing);
    dialog.setLanguage(3);
    link.setLanguage(3);
    qv::OpenPortAtStartup(nullptr, &link, f.store.get(), &dialog, {});
    QCOMPARE(link.portCaption(), QStringLiteral("Port ") + missing + QStringLiteral(" not found"));
    QCOMPARE(Messages::takeShown(),
             QStringList{QStringLiteral("    Cannot open the port! No serial port was found    ")});
    // A change of language says the pane again without another attempt.
    QSignalSpy said(&link, &qv::Link::portCaptionChanged);
    link.setLanguage(2);
    QCOMPARE(link.portCaption(), QStringLiteral("找不到連接埠 ") + missing);
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.first().at(0).toString(), link.portCaption());
    dialog.setLanguage(1);
    link.setLanguage(1);
    Messages::takeShown();

    QCOMPARE(qv::OpenPortAtStartup(nullptr, &link, f.store.get(), &dialog, {peer.path()}),
             qv::StartupOutcome::OpenedOnlyPort);
    QVERIFY(Messages::takeShown().isEmpty());
    QCOMPARE(link.portName(), peer.path());
    QCOMPARE(link.baudRate(), 9600);
    // The pane names the port really in use.
    QCOMPARE(link.portCaption(), peer.path() + QStringLiteral(", 9600"));
    // The stored settings stay as they were until the operator closes the dialog.
    QCOMPARE(f.store->commSettings().device, missing);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(qv::OpenPortAtStartup(nullptr, &link, f.store.get(), &dialog, {missing + "1", missing + "2"}),
             qv::StartupOutcome::SeveralPorts);
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("    打开端口错误! 请选择串口   ")});
    QVERIFY(dialog.isVisible());
    dialog.reject();

    // A new store names no port: nothing is opened and no box is shown, unless a USB adapter is
    // plugged in, which is then opened.
    f.store->setCommSettings({qv::kNoPortChosen, '6', QString()});
    link.close();
    QCOMPARE(qv::OpenPortAtStartup(nullptr, &link, f.store.get(), &dialog, {missing + "1"}, {}),
             qv::StartupOutcome::NoneChosen);
    QVERIFY(!link.isOpen());
    QCOMPARE(link.portCaption(), qv::UiText("port.choose", 1));
    QVERIFY(Messages::takeShown().isEmpty());
    QCOMPARE(qv::OpenPortAtStartup(nullptr, &link, f.store.get(), &dialog, {missing + "1", peer.path()},
                                   {missing + "1", peer.path()}),
             qv::StartupOutcome::OpenedAdapter);
    QVERIFY(link.isOpen());
    QCOMPARE(link.portName(), peer.path());
    QCOMPARE(link.portCaption(), peer.path() + QStringLiteral(", 57600"));
    QVERIFY(Messages::takeShown().isEmpty());
    QCOMPARE(f.store->commSettings().port, qv::kNoPortChosen); // stored only when the operator closes the dialog
    f.store->setCommSettings({2, '3', missing});

    // The only port present does not open either: the operator must choose.
    QCOMPARE(qv::OpenPortAtStartup(nullptr, &link, f.store.get(), &dialog, {missing + "1"}),
             qv::StartupOutcome::SeveralPorts);
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("    打开端口错误! 请选择串口   ")});
    dialog.reject();
}

void TestLinkUi::lostPortShowsOneMessage()
{
    qvtest::StoreFixture f;
    auto peer = std::make_unique<PtyPeer>();
    qv::Link link;
    qv::CommunicationDialog dialog(f.store.get(), &link);
    dialog.setLanguage(3);
    QVERIFY(link.openPort(peer->path(), 57600));
    QSignalSpy failed(&link, &qv::Link::portFailed);
    peer->hangUp();
    QVERIFY(failed.wait(2000));
    QTest::qWait(200);
    const QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().startsWith(QStringLiteral("Port ") + peer->path()));

    // It opens again from the dialog once the device is back.
    PtyPeer back;
    dialog.showSettings();
    typePort(child<QComboBox>(&dialog, "comsel"), back.path());
    QVERIFY(link.isOpen());
    dialog.reject();
}

void TestLinkUi::commufReconnectsAndListIsClickable()
{
    qvtest::StoreFixture f;
    PtyPeer peer;
    qv::Link link;
    qv::CommunicationDialog dialog(f.store.get(), &link);
    dialog.showSettings();
    auto* comsel = child<QComboBox>(&dialog, "comsel");
    typePort(comsel, peer.path());
    QVERIFY(link.isOpen());
    // Lost or closed, the same port typed again with Return opens it again.
    link.close();
    typePort(comsel, peer.path());
    QVERIFY(link.isOpen());
    QCOMPARE(link.portName(), peer.path());
    QVERIFY(Messages::takeShown().isEmpty());

    // The ports on this computer are a list to pick from, the virtual card among them.
    qv::InstallVirtualCard();
    dialog.showSettings();
    auto* list = child<QListWidget>(&dialog, "RzTabbedListBox1");
    QVERIFY(list->isEnabled());
    const QList<QListWidgetItem*> items = list->findItems(qv::kVirtualCardPort, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    QCOMPARE(link.portName(), qv::kVirtualCardPort);
    QVERIFY(link.isOpen());
    QCOMPARE(comsel->currentText(), qv::kVirtualCardPort);
    dialog.reject();
    qv::SetVirtualCardFactory(nullptr);
}

void TestLinkUi::virtualCardShownInTheLanguageStoredByOneName()
{
    qvtest::StoreFixture f;
    qv::Link link;
    qv::InstallVirtualCard();
    qv::CommunicationDialog dialog(f.store.get(), &link);
    dialog.setLanguage(3);
    dialog.showSettings();
    auto* comsel = child<QComboBox>(&dialog, "comsel");
    auto* list = child<QListWidget>(&dialog, "RzTabbedListBox1");
    QVERIFY(list->findItems(qv::kVirtualCardPort, Qt::MatchExactly).isEmpty());
    const QList<QListWidgetItem*> items = list->findItems(QStringLiteral("Virtual Card"), Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    QVERIFY(link.isOpen());
    QCOMPARE(link.portName(), qv::kVirtualCardPort);
    QCOMPARE(comsel->currentText(), QStringLiteral("Virtual Card"));

    // Another language renames the entries, not the port.
    dialog.setLanguage(2);
    QCOMPARE(comsel->currentText(), QStringLiteral("虛擬控制卡"));
    QCOMPARE(items.first()->text(), QStringLiteral("虛擬控制卡"));
    dialog.accept();
    QCOMPARE(f.store->commSettings().device, qv::kVirtualCardPort);

    // Typed in a language other than the one shown, the name still opens the card and is stored
    // as the store has always kept it.
    link.close();
    dialog.showSettings();
    typePort(comsel, QStringLiteral("Virtual Card"));
    QVERIFY(link.isOpen());
    QCOMPARE(link.portName(), qv::kVirtualCardPort);
    dialog.accept();
    QCOMPARE(f.store->commSettings().device, qv::kVirtualCardPort);
    QVERIFY(Messages::takeShown().isEmpty());
    qv::SetVirtualCardFactory(nullptr);
}

void TestLinkUi::sendButtonTurnsWhiteOnlyForItsReply()
{
    qv::ReplyDispatcher d;
    QPushButton off(QStringLiteral("黑屏"));
    QPushButton params(QStringLiteral("发送"));
    qv::SendButton::bind(&off, &d, 'K', '2');
    qv::SendButton::bind(&params, &d, 'G');
    qv::SendButton::markSent(&off);
    qv::SendButton::markSent(&params);
    QVERIFY(off.styleSheet().contains(QStringLiteral("#a6caf0")));
    d.DispatchReply(Reply('K', "2", 1));
    d.DispatchReply(Reply('K', "1"));
    QVERIFY(qv::SendButton::isSent(&off));
    d.DispatchReply(Reply('K', "2"));
    QVERIFY(!qv::SendButton::isSent(&off));
    QVERIFY(off.styleSheet().contains(QStringLiteral("#ffffff")));
    QVERIFY(qv::SendButton::isSent(&params));
    d.DispatchReply(Reply('G', {}));
    QVERIFY(!qv::SendButton::isSent(&params));
}

QTEST_MAIN(TestLinkUi)
#include "test_linkui.moc"
