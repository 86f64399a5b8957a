// The operator's road with the port, in the whole application against quorvex-card processes: a
// card that goes away and comes back on the same name, a new store that has no port yet, and a
// card set up for another panel than the project's.
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/transferservice.h"
#include "link/ui/sendallform.h"
#include "link/ui/communicationdialog.h"
#include "store/uitext.h"
#include "support/cardprocess.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace qv;
using qvtest::CardProcess;

namespace {

QString paneState(const MainWindow& w)
{
    return w.portPane->property("portState").toString();
}

// The card's dump once it has ended: its screen parameters and the slots it holds.
QJsonObject endCard(CardProcess& card)
{
    card.process.terminate();
    card.process.waitForFinished(5000);
    QFile f(card.dump.filePath(QStringLiteral("state.json")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The application as it starts: the window and everything behind it, then shown (the port opens
// as the window is first shown).
AppServices* start(qvtest::MainFixture& m)
{
    m.main = std::make_unique<MainWindow>(m.f.store.get());
    auto* services = new AppServices(*m.main);
    m.main->show();
    if (!QTest::qWaitForWindowExposed(m.main.get()))
        qWarning("main window not exposed");
    return services;
}

// Opens the communication dialog the way the operator does: a double-click on the port pane.
CommunicationDialog* openPortDialog(MainWindow& w, AppServices* services)
{
    QTest::mouseDClick(w.portPane, Qt::LeftButton, {}, w.portPane->rect().center());
    CommunicationDialog* dialog = services->communicationDialog();
    return dialog->isVisible() ? dialog : nullptr;
}

} // namespace

class TestPortRoad : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Messages::setSilent(true);
        Messages::takeShown();
    }
    void lostCardComesBackWithReturnInTheDialog();
    void newStoreHasNoPortUntilTheOperatorChoosesOne_data();
    void newStoreHasNoPortUntilTheOperatorChoosesOne();
    void cardSetUpForAnotherPanelIsCaughtBeforeSending();
};

void TestPortRoad::lostCardComesBackWithReturnInTheDialog()
{
    // The name the operator knows the card by (as a udev rule names an adapter); each new card
    // process takes it over.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("sign"));
    auto card = std::make_unique<CardProcess>(false, QStringList{QStringLiteral("--link"), name});
    QVERIFY(!card->port.isEmpty());

    qvtest::MainFixture m(3);
    const int cardId = qvtest::addCard(m.store(), QStringLiteral("Door"), 64, 32);
    CommSettings comm = m.store().commSettings();
    comm.device = name;
    comm.rateCode = '7';
    QVERIFY(m.store().setCommSettings(comm));
    AppServices* services = start(m);
    MainWindow& w = *m.main;
    Link* link = services->link();
    QVERIFY(link->isOpen());

    // Open is not yet a card: the pane says so until the card answers.
    QCOMPARE(paneState(w), QStringLiteral("open"));
    QCOMPARE(w.portPane->text(), UiText("port.noAnswerYet", 3).arg(name + QStringLiteral(", 115200")));
    m.trigger("N11");
    QTRY_COMPARE(paneState(w), QStringLiteral("answered"));
    QCOMPARE(w.portPane->text(), name + QStringLiteral(", 115200"));
    QTRY_COMPARE(w.replyPane->text(), w.ReplyText());

    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Pulled out: the pane turns red before the one message about it comes, and the reply
        // shown from the card that is gone goes with it.
        QSignalSpy lost(link, &Link::portFailed);
        if (attempt == 1)
            QCOMPARE(w.replyPane->text(), w.ReplyText());
        card->kill();
        QVERIFY(lost.wait(3000));
        QCOMPARE(paneState(w), QStringLiteral("lost"));
        QStringList shown;
        QTRY_VERIFY(!(shown += Messages::takeShown()).isEmpty());
        QTest::qWait(300);
        shown += Messages::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("Port ") + name), qPrintable(shown.first()));
        QVERIFY(w.replyPane->text() != w.ReplyText());

        // A new card on the same name; the dialog from the pane, and Return.
        card = std::make_unique<CardProcess>(false, QStringList{QStringLiteral("--link"), name});
        QVERIFY(!card->port.isEmpty());
        CommunicationDialog* dialog = openPortDialog(w, services);
        QVERIFY(dialog);
        auto* comsel = dialog->findChild<QComboBox*>(QStringLiteral("comsel"));
        QCOMPARE(comsel->currentText(), name);
        QCOMPARE(dialog->focusWidget(), comsel);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        QVERIFY2(link->isOpen(), qPrintable(QString::number(attempt)));
        QCOMPARE(link->portName(), name);
        QCOMPARE(paneState(w), QStringLiteral("open"));
        QVERIFY(Messages::takeShown().isEmpty());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(m.store().commSettings().device, name);

        // The next send reaches the new card.
        const int okBefore = services->transfers()->status().okCount;
        qv::TextProgramWindow* editor = m.newTextEditor(cardId, QStringLiteral("back %1").arg(attempt));
        editor->sendButton->click();
        QTRY_COMPARE(services->transfers()->status().okCount, okBefore + 1);
        QCOMPARE(paneState(w), QStringLiteral("answered"));
    }
    QVERIFY(Messages::takeShown().isEmpty());
}

void TestPortRoad::newStoreHasNoPortUntilTheOperatorChoosesOne_data()
{
    QTest::addColumn<int>("language");
    QTest::addRow("zh_CN") << 1;
    QTest::addRow("zh_TW") << 2;
    QTest::addRow("en") << 3;
}

void TestPortRoad::newStoreHasNoPortUntilTheOperatorChoosesOne()
{
    QFETCH(int, language);
    if (!UsbAdapterPorts().isEmpty())
        QSKIP("a USB serial adapter is plugged in: a new store opens it");
    qvtest::MainFixture m(language);
    QCOMPARE(m.store().commSettings().port, kNoPortChosen);
    QCOMPARE(m.store().commSettings().device, QString());
    AppServices* services = start(m);
    MainWindow& w = *m.main;
    // Nothing is opened for the operator (no COM1 that may lead nowhere), no box stands in the
    // way: the pane asks for a port.
    QVERIFY(!services->link()->isOpen());
    QCOMPARE(paneState(w), QStringLiteral("closed"));
    QCOMPARE(w.portPane->text(), UiText("port.choose", language));
    QVERIFY(Messages::takeShown().isEmpty());

    // The dialog offers nothing chosen; the port is typed and Return opens it.
    CardProcess card(false, {});
    QVERIFY(!card.port.isEmpty());
    CommunicationDialog* dialog = openPortDialog(w, services);
    QVERIFY(dialog);
    auto* comsel = dialog->findChild<QComboBox*>(QStringLiteral("comsel"));
    QCOMPARE(comsel->currentText(), QString());
    QTest::keyClicks(dialog->focusWidget(), card.port);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    QVERIFY(services->link()->isOpen());
    QCOMPARE(paneState(w), QStringLiteral("open"));
    QVERIFY(w.portPane->text().startsWith(card.port));
    QVERIFY(w.portPane->text().endsWith(UiText("port.noAnswerYet", language).section(QStringLiteral("%1"), 1)));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("RzBitBtn1")), Qt::LeftButton);
    QCOMPARE(m.store().commSettings().device, card.port);

    // Green only once the card has answered.
    m.trigger("N12");
    QTRY_COMPARE(paneState(w), QStringLiteral("answered"));
    QCOMPARE(w.portPane->text(), card.port + QStringLiteral(", 57600"));

    // Closed without a choice, a new store keeps saying that no port is chosen.
    qvtest::MainFixture fresh(language);
    Link idle;
    CommunicationDialog untouched(&fresh.store(), &idle);
    untouched.showSettings();
    untouched.reject();
    QCOMPARE(fresh.store().commSettings().port, kNoPortChosen);
    QCOMPARE(fresh.store().commSettings().device, QString());
}

void TestPortRoad::cardSetUpForAnotherPanelIsCaughtBeforeSending()
{
    // The sign's card was replaced: the new one is set up for a 64 x 32 single-colour panel, the
    // project's card is 128 x 32 in two colours.
    CardProcess card(false, {});
    QVERIFY(!card.port.isEmpty());
    qvtest::MainFixture m(1);
    NewCard wide;
    wide.name = QStringLiteral("站台");
    wide.width = 128;
    wide.height = 32;
    wide.color = 1;
    const int cardId = m.store().addCard(wide);
    CommSettings comm = m.store().commSettings();
    comm.device = card.port;
    QVERIFY(m.store().setCommSettings(comm));
    AppServices* services = start(m);
    MainWindow& w = *m.main;
    services->transfers()->blankPauseMs = 50;
    services->transfers()->finalPauseMs = 50;
    m.newTextEditor(cardId, QStringLiteral("欢迎"))->Save();
    SendProgramsDialog* dialog = services->sendDialog();

    const auto expected = [&](int language) -> QString {
        return UiText("panel.mismatch", language)
                   .arg(card.port, QStringLiteral("64 × 32 ") + UiText("panel.oneColour", language),
                        QStringLiteral("站台"), QStringLiteral("128 × 32 ") + UiText("panel.twoColours", language)) +
               QStringLiteral("\n\n") + UiText("panel.ask", language).arg(QStringLiteral("站台"));
    };

    // "No": nothing reaches the card.
    QSignalSpy ended(services->transfers(), &TransferService::transferFinished);
    QVERIFY(dialog->Fill(cardId, w.FramesWord()));
    Messages::setNextAnswer(QMessageBox::No);
    dialog->sendButton->click();
    QCOMPARE(Messages::takeShown(), QStringList{expected(1)});
    QTest::qWait(300);
    QCOMPARE(ended.size(), 0);
    QVERIFY(dialog->sendButton->isEnabled());

    // Asked again at the next send, in the language now chosen; "Yes": the card gets the
    // project's parameters first, then the programs.
    m.switchLanguage(2);
    Messages::takeShown(); // what the switch itself says
    Messages::setNextAnswer(QMessageBox::Yes);
    dialog->sendButton->click();
    QCOMPARE(Messages::takeShown().value(0), expected(2));
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.last().at(0).toBool(), true);
    QCOMPARE(services->transfers()->status().okCount, 1);
    QTRY_VERIFY(dialog->sendButton->isEnabled());
    Messages::takeShown();

    // The card's answer is known now and agrees: no more questions.
    dialog->sendButton->click();
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.last().at(0).toBool(), true);
    QTRY_VERIFY(dialog->sendButton->isEnabled());
    const QStringList after = Messages::takeShown();
    QCOMPARE(after.size(), 1); // the send's own report
    QVERIFY2(!after.first().contains(UiText("panel.ask", 2).left(4)), qPrintable(after.first()));

    const QJsonObject state = endCard(card);
    const QJsonObject screen = state.value(QStringLiteral("screen")).toObject();
    QCOMPARE(screen.value(QStringLiteral("width")).toInt(), 128);
    QCOMPARE(screen.value(QStringLiteral("height")).toInt(), 32);
    QCOMPARE(screen.value(QStringLiteral("colour")).toString(), QStringLiteral("1"));
    QCOMPARE(state.value(QStringLiteral("slots")).toArray().size(), 1);
}

QTEST_MAIN(TestPortRoad)
#include "test_portroad.moc"
