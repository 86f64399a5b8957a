// The application against a misbehaving quorvex-card process, on a pseudo-terminal and over TCP:
// acknowledgements that name another slot, come damaged or never come, a card that answers
// nothing, a card pulled out while idle or in the middle of a send, a line that closes during a
// font download or a read-back. The operator must be told, within the operation's limit, the
// window must stay usable, the tree marks must follow only what was acknowledged, and a healthy
// card on a new port must take the same operation afterwards.
#include "admin/ui/screenparametersdialog.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "editors/ui/texteditor.h"
#include "encode/sentstate.h"
#include "link/link.h"
#include "link/transferservice.h"
#include "link/ui/sendallform.h"
#include "link/ui/sendbutton.h"
#include "store/uitext.h"
#include "support/cardprocess.h"
#include "ui/messages.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

using namespace qv;

namespace {

// Limits shortened for the test, as the operator's machine would never see them: what counts is
// that the outcome comes within them.
constexpr int kAckMs = 800;
constexpr int kPauseMs = 50;
constexpr int kReplyMs = 600;
constexpr int kFontStartMs = 800;
constexpr int kSlackMs = 4000;

// Every card of these sessions is set up for their cards' 64 x 16 panel, so a send is about the
// faults alone, never about a card set up for another panel.
struct CardProcess : qvtest::CardProcess
{
    CardProcess(bool tcp, const QStringList& faults)
        : qvtest::CardProcess(tcp, faults + QStringList{QStringLiteral("--width"), QStringLiteral("64"),
                                                        QStringLiteral("--height"), QStringLiteral("16")})
    {}
};

// The main window with the whole application behind it, its link on the given port.
struct Session : qvtest::MainFixture
{
    AppServices* services = nullptr;
    int card = -1;
    QList<int> programs; // in slot order

    explicit Session(int width = 64) : MainFixture(3)
    {
        card = qvtest::addCard(store(), QStringLiteral("Stop"), width, 16);
    }
    MainWindow& start()
    {
        MainWindow& w = show();
        services = new AppServices(w);
        services->transfers()->blankPauseMs = kPauseMs;
        services->transfers()->finalPauseMs = kPauseMs;
        services->transfers()->ackTimeoutMs = kAckMs;
        services->screenParametersDialog()->setReplyLimitMs(kReplyMs);
        services->screenParametersDialog()->setDownloadLimitsMs(kFontStartMs, 3000);
        Messages::takeShown();
        return w;
    }
    bool connectTo(const QString& port)
    {
        QString error;
        const bool ok = services->link()->openPort(port, 115200, &error);
        if (!ok)
            qWarning("cannot open %s: %s", qPrintable(port), qPrintable(error));
        Messages::takeShown();
        return ok;
    }
    TextProgramWindow* newEditor(const QString& text) { return newTextEditor(card, text); }
    QList<TextProgramWindow*> threePrograms()
    {
        QList<TextProgramWindow*> editors;
        for (const char* text : {"one", "two", "three"}) {
            editors << newEditor(QString::fromUtf8(text));
            editors.last()->Save();
        }
        for (const ProgramRow& row : store().programsOfCard(card))
            programs << row.id;
        return editors;
    }
    QList<int> slotsOfPrograms()
    {
        QList<int> held;
        for (int id : programs)
            held << store().program(id)->item;
        return held;
    }
    SentState mark(int program) const
    {
        return SentState(main->FindProgramNode(program)->data(0, MainWindow::kSentStateRole).toInt());
    }
    const TransferStatus& status() { return services->transfers()->status(); }
    // Nothing modal left behind, and the window takes commands.
    bool usable() const { return !QApplication::activeModalWidget() && main->isEnabled() && main->cardTree->isEnabled(); }
};

// Messages shown until the first arrives, at most `ms`.
QStringList awaitMessages(int ms)
{
    QStringList shown;
    QElapsedTimer clock;
    clock.start();
    while (shown.isEmpty() && clock.elapsed() < ms) {
        QTest::qWait(10);
        shown += Messages::takeShown();
    }
    QTest::qWait(50); // a second message that belongs to the same end
    return shown + Messages::takeShown();
}

bool anyContains(const QStringList& shown, const QString& text)
{
    return std::any_of(shown.cbegin(), shown.cend(), [&](const QString& s) { return s.contains(text); });
}

enum class Send { Dialog, Editor };

QString fontFile(const QTemporaryDir& dir, const QString& name, int size)
{
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::WriteOnly)) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 13 + 5);
        f.write(bytes);
    }
    return f.fileName();
}

int g_cases = 0;

} // namespace

class TestFaultsApp : public QObject
{
    Q_OBJECT
private slots:
    void sendFaults_data();
    void sendFaults();
    void unpluggedWhileIdleThenNextSend_data();
    void unpluggedWhileIdleThenNextSend();
    void fontDownloadFaults_data();
    void fontDownloadFaults();
    void readBackFaults_data();
    void readBackFaults();
    void cleanupTestCase() { qInfo("%d fault cases passed", g_cases); }
};

void TestFaultsApp::sendFaults_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<int>("send");
    QTest::addColumn<bool>("pullOut"); // the card killed once the first block is acknowledged
    QTest::addColumn<int>("acknowledged");
    QTest::addColumn<QList<int>>("stored"); // indices of the programs the card holds afterwards
    QTest::addColumn<QString>("told");      // the dialog's message, by its key
    const int dialog = int(Send::Dialog);
    const int editor = int(Send::Editor);
    QTest::addRow("wrong-slot ack / dialog / pty")
        << QStringList{"--wrong-slot-ack", "2"} << false << dialog << false << 1 << QList<int>{0, 1} << "sendall.noAck";
    QTest::addRow("wrong-slot ack / editor / tcp")
        << QStringList{"--wrong-slot-ack", "1"} << true << editor << false << 0 << QList<int>{0} << "";
    QTest::addRow("dropped ack / editor / tcp")
        << QStringList{"--drop-ack", "1"} << true << editor << false << 0 << QList<int>{0} << "";
    // The card's first frame is the screen-parameter read before the send, its second the
    // blanking: the third reply is the first block's acknowledgement, and the fourth frame the
    // second block.
    QTest::addRow("corrupted ack / dialog / tcp")
        << QStringList{"--corrupt-every", "3"} << true << dialog << false << 0 << QList<int>{0} << "sendall.noAck";
    QTest::addRow("silent / dialog / pty")
        << QStringList{"--silent"} << false << dialog << false << 0 << QList<int>{} << "sendall.noAck";
    QTest::addRow("silent / dialog / tcp")
        << QStringList{"--silent"} << true << dialog << false << 0 << QList<int>{} << "sendall.noAck";
    QTest::addRow("silent / editor / pty")
        << QStringList{"--silent"} << false << editor << false << 0 << QList<int>{} << "";
    QTest::addRow("hang-up / dialog / tcp")
        << QStringList{"--hangup-after", "4"} << true << dialog << false << 2 << QList<int>{0, 1} << "sendall.portLost";
    for (bool tcp : {false, true})
        QTest::addRow("pulled out while sending / dialog / %s", tcp ? "tcp" : "pty")
            << QStringList{"--ack-delay", "1500"} << tcp << dialog << true << 1 << QList<int>{} << "sendall.portLost";
}

void TestFaultsApp::sendFaults()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, tcp);
    QFETCH(int, send);
    QFETCH(bool, pullOut);
    QFETCH(int, acknowledged);
    QFETCH(QList<int>, stored);
    QFETCH(QString, told);

    CardProcess faulty(tcp, faults);
    QVERIFY(!faulty.port.isEmpty());
    Session s;
    MainWindow& w = s.start();
    QVERIFY(s.connectTo(faulty.port));
    const QList<TextProgramWindow*> editors = s.threePrograms();
    const QList<int> slotOf = s.slotsOfPrograms();
    SendProgramsDialog* d = s.services->sendDialog();

    // The dialog sends all three; the editor its own program, the first.
    const int attempted = Send(send) == Send::Dialog ? 3 : 1;
    auto sendNow = [&] {
        if (Send(send) == Send::Dialog) {
            if (!d->Fill(s.card, w.FramesWord()))
                return false;
            d->sendButton->click();
        } else {
            editors.first()->sendButton->click();
        }
        return true;
    };
    auto ended = [&] {
        return Send(send) == Send::Dialog ? d->sendButton->isEnabled() && d->programTree->isEnabled()
                                          : s.status().okCount + s.status().loseCount >= 1;
    };
    // Pulled out while the second block's answer is held back: time enough to do it in between.
    if (pullOut)
        s.services->transfers()->ackTimeoutMs = 4000;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(sendNow());
    if (pullOut) {
        QTRY_COMPARE_WITH_TIMEOUT(s.status().okCount, 1, 5000);
        faulty.kill();
    }
    // A block's limit and the two pauses bound the whole failed send.
    const int limit = s.services->transfers()->ackTimeoutMs + 2 * kPauseMs + kSlackMs;
    QTRY_VERIFY_WITH_TIMEOUT(ended(), limit);
    QVERIFY2(clock.elapsed() < limit, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(s.status().okCount, acknowledged);
    QCOMPARE(s.status().loseCount, 1);
    QTRY_COMPARE(w.lostCountPane->text(), QStringLiteral("lose: 1"));

    // Told: the dialog names the block; the editor's send says so in the status bar.
    if (Send(send) == Send::Dialog) {
        // The first program the card did not acknowledge, its only block, its slot.
        const int failed = s.programs[acknowledged];
        const QString where =
            UiText("sendall.where", 3).arg(s.store().program(failed)->name).arg(1).arg(1).arg(slotOf[acknowledged]);
        // A line that is gone also leaves the screen dark, said in the same message.
        const QStringList shown = awaitMessages(1000);
        const QString expected = UiText(qPrintable(told), 3).arg(where);
        QVERIFY2(std::any_of(shown.cbegin(), shown.cend(), [&](const QString& m) { return m.startsWith(expected); }),
                 qPrintable(shown.join(u'|')));
    } else {
        QTRY_COMPARE(w.replyPane->text(), w.TransferFailText());
        QVERIFY(Messages::takeShown().isEmpty());
    }
    QVERIFY(s.usable());
    QVERIFY(d->sendButton->isEnabled());
    for (TextProgramWindow* e : editors)
        QVERIFY(e->sendButton->isEnabled());

    // The marks follow what the card acknowledged, nothing else.
    for (int i = 0; i < s.programs.size(); ++i)
        QCOMPARE(s.mark(s.programs[i]) == SentState::Current, i < acknowledged);
    if (!pullOut) {
        QList<int> expected;
        for (int i : stored)
            expected << slotOf[i];
        QCOMPARE(faulty.storedSlots(), expected);
    }

    // A healthy card on a new port: the same send goes through whole.
    CardProcess healthy(tcp, {});
    QVERIFY(s.connectTo(healthy.port));
    // The dialog counts each send afresh; the editor's sends add up.
    const bool fresh = Send(send) == Send::Dialog;
    const int okAfter = (fresh ? 0 : s.status().okCount) + attempted;
    const int loseAfter = fresh ? 0 : 1;
    QVERIFY(sendNow());
    QTRY_VERIFY_WITH_TIMEOUT(ended() && s.status().okCount == okAfter, 10000);
    QCOMPARE(s.status().loseCount, loseAfter);
    for (int i = 0; i < attempted; ++i)
        QCOMPARE(s.mark(s.programs[i]), SentState::Current);
    Messages::takeShown();
    QVERIFY(s.usable());
    QCOMPARE(healthy.storedSlots(), slotOf.mid(0, attempted));
    ++g_cases;
}

void TestFaultsApp::unpluggedWhileIdleThenNextSend_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addRow("pty") << false;
    QTest::addRow("tcp") << true;
}

void TestFaultsApp::unpluggedWhileIdleThenNextSend()
{
    QFETCH(bool, tcp);
    auto faulty = std::make_unique<CardProcess>(tcp, QStringList{});
    QVERIFY(!faulty->port.isEmpty());
    Session s;
    MainWindow& w = s.start();
    QVERIFY(s.connectTo(faulty->port));
    s.threePrograms();
    SendProgramsDialog* d = s.services->sendDialog();

    // Pulled out with nothing running; the operator then sends.
    QSignalSpy lost(s.services->link(), &Link::portFailed);
    faulty->kill();
    QTest::qWait(300);
    Messages::takeShown();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(d->Fill(s.card, w.FramesWord()));
    d->sendButton->click();
    const int limit = kAckMs + 2 * kPauseMs + kSlackMs;
    QTRY_VERIFY_WITH_TIMEOUT(d->sendButton->isEnabled() && d->programTree->isEnabled(), limit);
    const QStringList shown = awaitMessages(limit);
    QVERIFY2(clock.elapsed() < limit, qPrintable(QString::number(clock.elapsed())));
    // Whether the loss was noticed while idle or by the send itself, the operator hears of it.
    QVERIFY2(anyContains(shown, UiText("sendall.portClosed", 3)) ||
                 anyContains(shown, UiText("sendall.portLost", 3).section(QLatin1Char('%'), 0, 0)) ||
                 anyContains(shown, UiText("sendall.noAck", 3).section(QLatin1Char('%'), 0, 0)) ||
                 anyContains(shown, UiText("sendall.writeFailed", 3).section(QLatin1Char('%'), 0, 0)),
             qPrintable(shown.join(u'|')));
    QCOMPARE(s.status().okCount, 0);
    for (int id : s.programs)
        QVERIFY(s.mark(id) != SentState::Current);
    QVERIFY(s.usable());

    // Plugged in again (a new card): the same send goes through.
    CardProcess healthy(tcp, {});
    QVERIFY(s.connectTo(healthy.port));
    QVERIFY(d->Fill(s.card, w.FramesWord()));
    d->sendButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(d->sendButton->isEnabled() && s.status().okCount == 3, 10000);
    for (int id : s.programs)
        QCOMPARE(s.mark(id), SentState::Current);
    Messages::takeShown();
    QVERIFY(s.usable());
    QCOMPARE(healthy.storedSlots(), s.slotsOfPrograms());
    ++g_cases;
}

void TestFaultsApp::fontDownloadFaults_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QString>("message"); // key of the message shown, or empty
    for (bool tcp : {false, true}) {
        const char* t = tcp ? "tcp" : "pty";
        QTest::addRow("hang-up / font / %s", t)
            << QStringList{"--font-block", "1024", "--hangup-after", "3"} << tcp << QString();
        QTest::addRow("silent / font / %s", t) << QStringList{"--silent"} << tcp << QStringLiteral("flash.noBlockSize");
    }
}

void TestFaultsApp::fontDownloadFaults()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, tcp);
    QFETCH(QString, message);
    CardProcess faulty(tcp, faults);
    QVERIFY(!faulty.port.isEmpty());
    Session s;
    s.start();
    QVERIFY(s.connectTo(faulty.port));
    ScreenParametersDialog* d = s.services->screenParametersDialog();
    d->openFor(s.card, QStringLiteral("Stop"));
    QTemporaryDir dir;
    Messages::setNextFileName(fontFile(dir, QStringLiteral("f.BIN"), 5000));
    QElapsedTimer clock;
    clock.start();
    d->writeFontLibraryButton->click();
    QVERIFY(!d->writeFontLibraryButton->isEnabled());
    const int limit = kFontStartMs + kSlackMs;
    QTRY_VERIFY_WITH_TIMEOUT(d->writeFontLibraryButton->isEnabled() && d->upgradeFirmwareButton->isEnabled(), limit);
    QVERIFY2(clock.elapsed() < limit, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(d->downloadOutcomeLabel->text(), UiText("flash.failed", 3));
    const QStringList shown = awaitMessages(message.isEmpty() ? 300 : 1000);
    if (!message.isEmpty())
        QVERIFY2(shown.contains(UiText(qPrintable(message), 3)), qPrintable(shown.join(u'|')));
    QVERIFY(!d->elapsedTicker->isActive());
    QVERIFY(d->downloadProgress->value() < 100);

    // A healthy card on a new port: the download goes through, the dialog says so.
    CardProcess healthy(tcp, {QStringLiteral("--font-block"), QStringLiteral("1024")});
    QVERIFY(s.connectTo(healthy.port));
    Messages::setNextFileName(fontFile(dir, QStringLiteral("g.BIN"), 5000));
    d->writeFontLibraryButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(d->writeFontLibraryButton->isEnabled(), 10000);
    QCOMPARE(d->downloadOutcomeLabel->text(), UiText("flash.succeeded", 3));
    QCOMPARE(d->downloadProgress->value(), 100);
    Messages::takeShown();
    d->closeButton->click(); // closed: nothing modal is left
    QTRY_VERIFY(s.usable());
    ++g_cases;
}

void TestFaultsApp::readBackFaults_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("tcp");
    for (bool tcp : {false, true}) {
        const char* t = tcp ? "tcp" : "pty";
        QTest::addRow("silent / read-back / %s", t) << QStringList{"--silent"} << tcp;
        QTest::addRow("hang-up / read-back / %s", t) << QStringList{"--silent", "--hangup-after", "1"} << tcp;
    }
}

void TestFaultsApp::readBackFaults()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, tcp);
    CardProcess faulty(tcp, faults);
    QVERIFY(!faulty.port.isEmpty());
    Session s(128); // the card itself says 64
    s.start();
    QVERIFY(s.connectTo(faulty.port));
    ScreenParametersDialog* d = s.services->screenParametersDialog();
    d->openFor(s.card, QStringLiteral("Stop"));
    const int widthBefore = d->widthSpin->value();
    QElapsedTimer clock;
    clock.start();
    d->readScreenButton->click();
    const int limit = kReplyMs + kSlackMs;
    const QStringList shown = awaitMessages(limit);
    QVERIFY2(clock.elapsed() < limit, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(shown.contains(UiText("admin.noAnswer", 3)), qPrintable(shown.join(u'|')));
    // Nothing was read: the dialog shows what it showed, and its buttons still work.
    QCOMPARE(d->widthSpin->value(), widthBefore);
    QVERIFY(d->readScreenButton->isEnabled());
    QVERIFY(d->writeFontLibraryButton->isEnabled());

    // A healthy card on a new port: the same read-back fills the dialog.
    CardProcess healthy(tcp, {});
    QVERIFY(s.connectTo(healthy.port));
    d->readScreenButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!SendButton::isSent(d->readScreenButton), 5000);
    QCOMPARE(d->widthSpin->value(), 64); // the card's own width, read back
    QVERIFY(Messages::takeShown().isEmpty());
    d->closeButton->click();
    QTRY_VERIFY(s.usable());
    ++g_cases;
}

QTEST_MAIN(TestFaultsApp)
#include "test_faults_app.moc"
