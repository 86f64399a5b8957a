// The whole application without hardware: the stored port is the virtual card.
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mnemonics.h"
#include "card/virtualcard.h"
#include "card/virtualcardtransport.h"
#include "card/ui/virtualscreen.h"
#include "editors/ui/texteditor.h"
#include "link/cardjob.h"
#include "link/framecodec.h"
#include "link/link.h"
#include "link/transferservice.h"
#include "link/ui/terminalwindow.h"
#include "mainformfixture.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

using namespace qv;

class TestAppServices : public QObject
{
    Q_OBJECT
private slots:
    void virtualCardFromStartToScreen();
    void screenCommandsAndTrace();
    void virtualDisplayBesideTheMainWindow_data();
    void virtualDisplayBesideTheMainWindow();
};

void TestAppServices::virtualCardFromStartToScreen()
{
    qvtest::MainFixture m;
    const int card = qvtest::addCard(m.store(), QStringLiteral("门口"), 64, 16);
    CommSettings comm = m.store().commSettings();
    comm.device = kVirtualCardPort;
    comm.rateCode = '7';
    QVERIFY(m.store().setCommSettings(comm));

    Messages::setSilent(true);
    Messages::takeShown();
    m.main = std::make_unique<MainWindow>(m.f.store.get());
    auto* services = new AppServices(*m.main);
    m.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m.main.get()));

    QVERIFY(services->link()->isOpen());
    QCOMPARE(services->link()->portName(), kVirtualCardPort);
    QVERIFY(m.main->portPane->text().contains(QStringLiteral("115200")));
    QCOMPARE(services->transfers()->baud, 115200); // the send dialog reckons its time left at this rate
    QTRY_VERIFY(services->virtualScreen()->isVisible());
    QVERIFY(Messages::takeShown().isEmpty()); // no port warnings

    m.select(m.main->FindCardNode(card));
    m.trigger("BtnNew");
    auto* editor = qobject_cast<TextProgramWindow*>(m.main->mdiArea()->activeSubWindow()->widget());
    QVERIFY(editor);
    editor->textEdit->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("欢迎光临 Welcome"));
    QCoreApplication::sendEvent(editor->textEdit, &commit);
    // The virtual card starts as a 64 x 32 panel; the card is 64 x 16. The operator is told before
    // anything goes out and lets the card's parameters go first.
    SharedVirtualCard()->handleFrame(BuildFrame(QByteArray::fromHex("0804303031303030 0A00 30"), 'G'));
    Messages::setNextAnswer(QMessageBox::Yes);
    editor->sendButton->click();
    QCOMPARE(Messages::takeShown().size(), 1);
    QTRY_COMPARE(SharedVirtualCard()->screen().height(), 16);
    QTRY_COMPARE(m.main->okCountPane->text(), QStringLiteral("ok: 1"));
    QCOMPARE(m.main->replyPane->text(), m.main->TransferOkText());

    const auto& pages = SharedVirtualCard()->pages();
    QVERIFY(pages.count(0) == 1);
    QCOMPARE(pages.at(0).text(), QStringLiteral("欢迎光临 Welcome"));

    // The program the send saved first is selected in the tree; its "发送" sends it the same way.
    QCOMPARE(m.main->selectedProgramId(), editor->programId());
    m.select(m.main->FindProgramNode(editor->programId()));
    m.trigger("N26");
    QTRY_COMPARE(m.main->okCountPane->text(), QStringLiteral("ok: 2"));
}

void TestAppServices::screenCommandsAndTrace()
{
    qvtest::MainFixture m;
    qvtest::addCard(m.store(), QStringLiteral("门口"));
    CommSettings comm = m.store().commSettings();
    comm.device = kVirtualCardPort;
    m.store().setCommSettings(comm);
    m.main = std::make_unique<MainWindow>(m.f.store.get());
    auto* services = new AppServices(*m.main);
    Messages::setSilent(true);
    m.main->show();
    QVERIFY(services->link()->isOpen());

    m.trigger("N12");
    QTRY_VERIFY(!SharedVirtualCard()->screenOn());
    QTRY_COMPARE(m.main->replyPane->text(), m.main->ReplyText());
    m.trigger("N11");
    QTRY_VERIFY(SharedVirtualCard()->screenOn());
    QVERIFY(!m.main->receivedPane->text().isEmpty()); // the received bytes

    // Restarting and clearing the card interrupt or wipe the sign: nothing goes out unless the
    // operator says yes.
    QList<QByteArray> sent;
    connect(services->link(), &Link::frameSent, this, [&sent](const QByteArray& f) { sent.append(f); });
    // Each goes through the link's runner, after whatever conversation is still in progress.
    for (const char* command : {"N13", "删除消息"}) {
        QTRY_VERIFY(services->link()->jobs()->isIdle());
        Messages::setNextAnswer(QMessageBox::Cancel);
        m.trigger(command);
        QVERIFY(services->link()->jobs()->isIdle());
        QVERIFY2(sent.isEmpty(), command);
        Messages::setNextAnswer(QMessageBox::Ok);
        m.trigger(command);
        QTRY_COMPARE(sent.size(), 1);
        sent.clear();
    }

    // The port pane's colour says answered (the card has replied), open, closed or lost.
    QCOMPARE(m.main->portPane->property("portState").toString(), QStringLiteral("answered"));
    emit services->link()->portFailed(kVirtualCardPort, QStringLiteral("gone"));
    QCOMPARE(m.main->portPane->property("portState").toString(), QStringLiteral("lost"));
    QVERIFY(m.main->portPane->text().contains(QStringLiteral("gone")));
    services->link()->close();
    QCOMPARE(m.main->portPane->property("portState").toString(), QStringLiteral("closed"));
    QVERIFY(services->link()->openPort(kVirtualCardPort, 57600));
    QCOMPARE(m.main->portPane->property("portState").toString(), QStringLiteral("open"));
    m.trigger("N11");
    QTRY_COMPARE(m.main->portPane->property("portState").toString(), QStringLiteral("answered"));

    m.trigger("BtnInternet");
    QVERIFY(services->terminal()->isVisible());
    QVERIFY(m.main->command(QStringLiteral("BtnSearch"))->isVisible());
    QVERIFY(m.main->command(QStringLiteral("串口通讯设置"))->isEnabled());
}

void TestAppServices::virtualDisplayBesideTheMainWindow_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addRow("简体") << 1 << "虚拟显示屏";
    QTest::addRow("繁體") << 2 << "虛擬顯示屏";
    QTest::addRow("English") << 3 << "Virtual Display";
}

void TestAppServices::virtualDisplayBesideTheMainWindow()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    qvtest::MainFixture m(language);
    qvtest::addCard(m.store(), QStringLiteral("门口"));
    CommSettings comm = m.store().commSettings();
    comm.device = kVirtualCardPort;
    m.store().setCommSettings(comm);
    Messages::setSilent(true);
    m.main = std::make_unique<MainWindow>(m.f.store.get());
    auto* services = new AppServices(*m.main);
    VirtualScreenWindow* display = services->virtualScreen();
    // The main window takes the left half of the screen: there is room on its right.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    m.main->resize(screen.width() / 2, screen.height() / 2);
    m.main->move(screen.topLeft());
    m.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m.main.get()));
    QTRY_VERIFY(display->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(display));

    const QRect available = m.main->screen()->availableGeometry();
    const auto besideAndOnScreen = [&] {
        QVERIFY2(available.contains(display->frameGeometry()), "wholly on the main window's screen");
        QVERIFY2(!display->frameGeometry().intersects(m.main->frameGeometry()), "not over the main window");
        QVERIFY(display->frameGeometry().left() > m.main->frameGeometry().right());
    };
    besideAndOnScreen();

    // Once closed, the "窗口" menu brings it back.
    QAction* item = m.main->command(QStringLiteral("WindowVirtualScreenItem"));
    QVERIFY(m.main->findChild<QMenu*>(QStringLiteral("Window1"))->actions().contains(item));
    QCOMPARE(WithoutMnemonic(item->text()), title);
    QCOMPARE(display->windowTitle(), title);
    QVERIFY(item->isEnabled());
    display->close();
    QVERIFY(!display->isVisible());
    item->trigger();
    QVERIFY(display->isVisible());
    besideAndOnScreen();

    // Offered only while the virtual card is the open port.
    services->link()->close();
    QVERIFY(!item->isEnabled());
    display->close();
    QVERIFY(services->link()->openPort(kVirtualCardPort, 115200));
    QVERIFY(item->isEnabled());
    QTRY_VERIFY(display->isVisible());

    // Another language renames both at once.
    const QString titles[] = {QStringLiteral("虚拟显示屏"), QStringLiteral("虛擬顯示屏"),
                              QStringLiteral("Virtual Display")};
    const int next = language % 3 + 1;
    m.main->ChangeLanguage(next);
    QCOMPARE(WithoutMnemonic(item->text()), titles[next - 1]);
    QCOMPARE(display->windowTitle(), titles[next - 1]);
}

QTEST_MAIN(TestAppServices)
#include "test_appservices.moc"
