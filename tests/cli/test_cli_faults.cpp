// quorvex-cli against a misbehaving quorvex-card: lost, late, damaged and misaddressed
// acknowledgements, a card that never answers, a line that closes in the middle of a transfer, a
// download or a read-back, and a card that goes away before or during a send. Every case must end
// by exit code within the operation's own time limit, say what went wrong, count only what the
// card acknowledged, leave the store alone where nothing was acknowledged, and leave nothing behind
// that stops the next operation on a healthy card.
#include "support/cardprocess.h"
#include "support/storedigest.h"
#include "support/clirunner.h"
#include "support/storefixture.h"

#include "editors/textprogram.h"
#include "store/projectstore.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using qvtest::runCli;

namespace {

// The time limits the operations set themselves (src/link/transfer.h, src/cli/cardlink.h,
// src/admin/flashdownload.cpp); the bounds below are these plus slack for a busy machine.
constexpr int kBlockAckMs = 5000;   // a program block's acknowledgement
constexpr int kBlankPauseMs = 1000; // a card send: screen off to the first block
constexpr int kReplyMs = 3000;      // a command's reply, and the screen-on confirmation
constexpr int kFontStartMs = 5000;  // the card naming its font block size
constexpr int kSlackMs = 5000;

// A card send: blank, pause, a block that never gets its answer, screen on and its confirmation.
constexpr int kCardSendLimitMs = kBlankPauseMs + kBlockAckMs + kReplyMs + kSlackMs;
constexpr int kProgramSendLimitMs = kBlockAckMs + kSlackMs;
constexpr int kReadLimitMs = kReplyMs + kSlackMs;
constexpr int kFontLimitMs = kFontStartMs + kSlackMs;

enum class Operation { CardSend, ProgramSend, ClockRead, BrightnessRead, Font };
enum class Unplug { No, BeforeTheOperation, AfterTheFirstBlock };

// The cards of these tests are set up for the store's 64 x 16 card, so a send is about the line
// alone, never about a card set up for another panel.
struct CardProcess : qvtest::CardProcess
{
    CardProcess(bool tcp, const QStringList& faults)
        : qvtest::CardProcess(tcp, faults + QStringList{QStringLiteral("--width"), QStringLiteral("64"),
                                                        QStringLiteral("--height"), QStringLiteral("16")})
    {}
};

} // namespace

class TestCliFaults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void faultEndsTheOperationCleanly_data();
    void faultEndsTheOperationCleanly();
    void cleanup();

private:
    QStringList common(const QString& port) const
    {
        return {"--store", m_store->path(), "--port", port, "--rate", "115200", "--lang", "3"};
    }
    QStringList operationArgs(Operation op) const;
    std::unique_ptr<qvtest::StoreFixture> m_store;
    int m_cardId = -1;
    QList<int> m_programs;
    QList<int> m_slots; // of m_programs, in the same order
    QTemporaryDir m_files;
    int m_casesRun = 0;
};

void TestCliFaults::init()
{
    m_store = std::make_unique<qvtest::StoreFixture>();
    m_store->store->setLanguage(3);
    m_cardId = qvtest::addCard(*m_store->store, QStringLiteral("A"), 64, 16);
    m_programs.clear();
    m_slots.clear();
    for (const char* text : {"一", "二", "三"}) {
        qv::TextProgramValues v;
        v.name = QString::fromUtf8(text);
        m_programs.append(qv::SaveTextProgram(*m_store->store, -1, m_cardId, 0, v).programId);
        m_slots.append(m_store->store->program(m_programs.last())->item);
    }
    m_store->store.reset(); // the CLI opens the store itself
}

void TestCliFaults::cleanup()
{
    m_store.reset();
}

QStringList TestCliFaults::operationArgs(Operation op) const
{
    switch (op) {
    case Operation::CardSend:
        return {"send", "--card", QString::number(m_cardId)};
    case Operation::ProgramSend:
        return {"send", "--program", QString::number(m_programs.first())};
    case Operation::ClockRead:
        return {"clock", "read"};
    case Operation::BrightnessRead:
        return {"brightness", "read"};
    case Operation::Font: {
        QFile font(m_files.filePath(QStringLiteral("font.bin")));
        if (!font.exists() && font.open(QIODevice::WriteOnly)) {
            QByteArray bytes(5000, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char(i * 7 + 3);
            font.write(bytes);
        }
        return {"font", font.fileName()};
    }
    }
    return {};
}

void TestCliFaults::faultEndsTheOperationCleanly_data()
{
    QTest::addColumn<QStringList>("faults"); // quorvex-card options
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("unplug");
    QTest::addColumn<QString>("said");      // on stderr
    QTest::addColumn<QString>("printed");   // stdout exactly; empty: nothing checked beyond the exit
    QTest::addColumn<int>("acknowledged");  // programs whose blocks the card acknowledged; -1: no send
    QTest::addColumn<QList<int>>("stored"); // indices of the programs the card holds after it; {} none
    QTest::addColumn<int>("limitMs");

    const int card = int(Operation::CardSend);
    const int program = int(Operation::ProgramSend);
    const int clock = int(Operation::ClockRead);
    const int brightness = int(Operation::BrightnessRead);
    const int font = int(Operation::Font);
    const int no = int(Unplug::No);
    const QList<int> none;

    // Acknowledgements that do not come, come late, come damaged or name another slot: the block
    // sent is stored on the card, the rest of the send never leaves.
    QTest::addRow("dropped ack / card send / pty")
        << QStringList{"--drop-ack", "2"} << false << card << no << "block {block} (slot {slot}) was not acknowledged"
        << "ok\t1\tlose\t1\n"
        << 1 << QList<int>{0, 1} << kCardSendLimitMs;
    QTest::addRow("wrong-slot ack / card send / pty") << QStringList{"--wrong-slot-ack", "2"} << false << card << no
                                                      << "block {block} (slot {slot}) was not acknowledged"
                                                      << "ok\t1\tlose\t1\n"
                                                      << 1 << QList<int>{0, 1} << kCardSendLimitMs;
    QTest::addRow("wrong-slot ack / card send / tcp") << QStringList{"--wrong-slot-ack", "1"} << true << card << no
                                                      << "block {block} (slot {slot}) was not acknowledged"
                                                      << "ok\t0\tlose\t1\n"
                                                      << 0 << QList<int>{0} << kCardSendLimitMs;
    // A card send's first frame is the screen-parameter read, its second the blanking: the third
    // reply is the first block's acknowledgement.
    QTest::addRow("corrupted ack / card send / pty") << QStringList{"--corrupt-every", "3"} << false << card << no
                                                     << "block {block} (slot {slot}) was not acknowledged"
                                                     << "ok\t0\tlose\t1\n"
                                                     << 0 << QList<int>{0} << kCardSendLimitMs;
    QTest::addRow("delayed ack / program send / tcp") << QStringList{"--ack-delay", "6500"} << true << program << no
                                                      << "block {block} (slot {slot}) was not acknowledged"
                                                      << "ok\t0\tlose\t1\n"
                                                      << 0 << QList<int>{0} << kProgramSendLimitMs;

    // A card that takes everything and answers nothing.
    for (bool tcp : {false, true}) {
        const char* t = tcp ? "tcp" : "pty";
        QTest::addRow("silent / program send / %s", t)
            << QStringList{"--silent"} << tcp << program << no << "block {block} (slot {slot}) was not acknowledged"
            << "ok\t0\tlose\t1\n"
            << 0 << none << kProgramSendLimitMs;
        QTest::addRow("silent / clock read / %s", t)
            << QStringList{"--silent"} << tcp << clock << no << "The card did not answer"
            << "" << -1 << none << kReadLimitMs;
    }
    QTest::addRow("silent / brightness read / pty")
        << QStringList{"--silent"} << false << brightness << no << "The card did not answer"
        << "" << -1 << none << kReadLimitMs;
    QTest::addRow("silent / font / tcp") << QStringList{"--silent"} << true << font << no
                                         << "The card did not answer in time"
                                         << "" << -1 << none << kFontLimitMs;

    // The line closes in the middle: after the read, the blanking and two blocks of a card send, after the
    // block size and two blocks of a font download, and with a read-back unanswered.
    for (bool tcp : {false, true}) {
        const char* t = tcp ? "tcp" : "pty";
        QTest::addRow("hang-up / card send / %s", t)
            << QStringList{"--hangup-after", "4"} << tcp << card << no << "the screen stays dark"
            << "ok\t2\tlose\t1\n"
            << 2 << QList<int>{0, 1} << kCardSendLimitMs;
        QTest::addRow("hang-up / font / %s", t)
            << QStringList{"--font-block", "1024", "--hangup-after", "3"} << tcp << font << no << "Upgrade failed"
            << "" << -1 << none << kFontLimitMs;
        QTest::addRow("hang-up / clock read / %s", t)
            << QStringList{"--silent", "--hangup-after", "1"} << tcp << clock << no << "The card did not answer"
            << "" << -1 << none << kReadLimitMs;
        QTest::addRow("hang-up / brightness read / %s", t)
            << QStringList{"--silent", "--hangup-after", "1"} << tcp << brightness << no << "The card did not answer"
            << "" << -1 << none << kReadLimitMs;
    }

    // The card pulled out while idle, and in the middle of a card send (its second block's answer
    // held back long enough to pull it out in between).
    for (bool tcp : {false, true}) {
        const char* t = tcp ? "tcp" : "pty";
        QTest::addRow("unplugged while idle / card send / %s", t)
            << QStringList{} << tcp << card << int(Unplug::BeforeTheOperation) << "cannot open"
            << "" << 0 << none << kCardSendLimitMs;
        QTest::addRow("unplugged while sending / card send / %s", t)
            << QStringList{"--ack-delay", "2000"} << tcp << card << int(Unplug::AfterTheFirstBlock) << "lost"
            << "ok\t1\tlose\t1\n"
            << 1 << none << kCardSendLimitMs;
    }
}

void TestCliFaults::faultEndsTheOperationCleanly()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, tcp);
    QFETCH(int, operation);
    QFETCH(int, unplug);
    QFETCH(QString, said);
    QFETCH(QString, printed);
    QFETCH(int, acknowledged);
    QFETCH(QList<int>, stored);
    QFETCH(int, limitMs);
    const auto op = Operation(operation);
    const bool sends = op == Operation::CardSend || op == Operation::ProgramSend;

    CardProcess faulty(tcp, faults);
    QVERIFY(!faulty.port.isEmpty());
    const QByteArray before = qvtest::storeDataDigest(m_store->path());
    QVERIFY(!before.isEmpty());
    // The port named as the operator names an adapter's device: by a link that goes away with it.
    // The pseudo-terminal's own number is free again once its card is gone, and a test running
    // beside this one may get it before the command opens it.
    QTemporaryDir links;
    const QString port = tcp ? faulty.port : links.filePath(QStringLiteral("ttyUSB0"));
    if (!tcp)
        QVERIFY(QFile::link(faulty.port, port));
    if (Unplug(unplug) == Unplug::BeforeTheOperation) {
        faulty.kill();
        if (!tcp)
            QVERIFY(QFile::remove(port));
    }

    QProcess cli;
    cli.start(qEnvironmentVariable("QUORVEX_CLI"), common(port) + operationArgs(op));
    QVERIFY(cli.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    QByteArray err;
    if (Unplug(unplug) == Unplug::AfterTheFirstBlock) {
        // Pulled out as soon as the first block is acknowledged, while the second awaits its answer.
        QDeadlineTimer deadline(limitMs);
        while (!err.contains("block 1/3") && !deadline.hasExpired() && cli.state() == QProcess::Running) {
            cli.waitForReadyRead(50);
            err += cli.readAllStandardError();
        }
        QVERIFY2(err.contains("block 1/3"), err.constData());
        faulty.kill();
    }
    QVERIFY2(cli.waitForFinished(limitMs * 2), "quorvex-cli did not end");
    const qint64 took = clock.elapsed();
    err += cli.readAllStandardError();
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString errText = QString::fromUtf8(err);

    // Ended by its own decision, with the failure status and the reason, within its limit.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 1);
    // The block and slot named are those of the first program the card did not acknowledge.
    const int failed = qMax(0, acknowledged);
    said.replace(QStringLiteral("{block}"), QString::number(op == Operation::CardSend ? failed + 1 : 1))
        .replace(QStringLiteral("{slot}"), QString::number(m_slots.value(failed)));
    QVERIFY2(errText.contains(said), qPrintable(errText));
    QVERIFY2(took < limitMs, qPrintable(QStringLiteral("%1 ms, limit %2 ms").arg(took).arg(limitMs)));
    if (!printed.isEmpty())
        QCOMPARE(out, printed);
    else if (op != Operation::CardSend)
        QVERIFY2(out.isEmpty(), qPrintable(out)); // nothing read back, nothing printed as if it had been

    // The card holds the blocks it took, and nothing that was never sent after the failure.
    if (Unplug(unplug) == Unplug::No && sends) {
        QList<int> expected;
        for (int i : stored)
            expected << m_slots[i];
        QCOMPARE(faulty.storedSlots(), expected);
    }
    if (acknowledged <= 0)
        QCOMPARE(qvtest::storeDataDigest(m_store->path()), before); // nothing acknowledged, nothing recorded
    else
        QVERIFY(qvtest::storeDataDigest(m_store->path()) != before); // what was acknowledged is on record

    // A healthy card on a new port: the same kind of operation goes through. After a send only
    // what the faulty card did not acknowledge is still to send.
    CardProcess healthy(tcp, {});
    QVERIFY(!healthy.port.isEmpty());
    if (sends) {
        const auto next =
            runCli(common(healthy.port) + QStringList{"send", "--card", QString::number(m_cardId), "--changed"}, 30000);
        QVERIFY2(next.status == 0, qPrintable(next.err));
        const int left = m_programs.size() - qMax(0, acknowledged);
        QCOMPARE(next.out, QStringLiteral("ok\t%1\tlose\t0\n").arg(left));
        QCOMPARE(int(next.err.count(QStringLiteral("unchanged, not sent"))), qMax(0, acknowledged));
        QList<int> expected;
        for (int i = qMax(0, acknowledged); i < m_slots.size(); ++i)
            expected << m_slots[i];
        QCOMPARE(healthy.storedSlots(), expected);
    } else {
        const auto next = runCli(common(healthy.port) + operationArgs(op), 30000);
        QVERIFY2(next.status == 0, qPrintable(next.err));
        QVERIFY(!next.out.isEmpty());
        if (op == Operation::Font)
            QCOMPARE(next.out, QStringLiteral("blocks\t2\n"));
    }
    ++m_casesRun;
    qInfo("fault case %d passed in %lld ms", m_casesRun, took);
}

QTEST_GUILESS_MAIN(TestCliFaults)
#include "test_cli_faults.moc"
