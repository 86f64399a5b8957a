// Card jobs and the link's runner over a pseudo-terminal: one job at a time in the order handed
// in, time limits, a lost port, and the send dialog's screen-off / blocks / screen-on sequence.
#include "link/cardjob.h"
#include "link/commandjob.h"
#include "link/link.h"
#include "link/transferservice.h"
#include "ptypeer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using qv::CommandJob;
using qv::ReplyDispatcher;
using qvtest::PtyPeer;
using qvtest::Reply;

namespace {

CommandJob* screenJob(qv::Link& link, qv::cmd::Screen action, int limitMs)
{
    return new CommandJob(&link, qv::cmd::ScreenControl(action), &ReplyDispatcher::screenControlReplied, limitMs,
                          &link);
}

// The digits of the 'K' frames the peer received, in order.
QString screenDigits(const PtyPeer& peer)
{
    QString digits;
    for (const QByteArray& f : peer.frames)
        if (f.at(8) == 'K')
            digits += QLatin1Char(f.at(9));
    return digits;
}

// Whole program blocks of 'A' frames, one per slot (byte 11 of the frame).
QByteArray blocks(const QList<int>& slotNumbers)
{
    QByteArray s;
    for (int slot : slotNumbers) {
        QByteArray payload(40, '\x11');
        payload[0] = 0;
        payload[1] = 0;
        payload[2] = char(slot);
        QByteArray block = qv::BuildFrame(payload, 'A');
        block.append(qv::kBlockSize - block.size(), '\0');
        s += block;
    }
    return s;
}

} // namespace

class TestCardJobs : public QObject
{
    Q_OBJECT
private slots:
    void runsJobsOneAtATimeInOrder();
    void timeLimitEndsTheJobAndTheNextStarts();
    void replyEndsTheJobAfterTheDispatcherActed_data();
    void replyEndsTheJobAfterTheDispatcherActed();
    void unwritableFrameFailsFromTheEventLoop();
    void lostPortEndsTheRunningJobAndTheQueuedOnes();
    void dialogTransferBlanksPausesSendsAndRestores();
};

void TestCardJobs::runsJobsOneAtATimeInOrder()
{
    PtyPeer peer; // answers only when told
    qv::Link link;
    QVERIFY(link.openPort(peer.path(), 57600));
    // No job starts before the line a port opened on has settled.
    QTRY_VERIFY(!link.isSettling());
    qv::CardJobRunner* runner = link.jobs();
    const QList<CommandJob*> jobs{screenJob(link, qv::cmd::Screen::Off, 3000),
                                  screenJob(link, qv::cmd::Screen::On, 3000),
                                  screenJob(link, qv::cmd::Screen::Restart, 3000)};
    QList<int> ended;
    for (int i = 0; i < jobs.size(); ++i) {
        connect(jobs[i], &qv::CardJob::finished, this, [&ended, i](bool ok) { ended << (ok ? i : -1); });
        QVERIFY(runner->run(jobs[i]));
    }
    QVERIFY(jobs[0]->isRunning());
    QCOMPARE(runner->queued(), 2);

    for (int i = 0; i < jobs.size(); ++i) {
        // Only the running job's frame is out; the next one waits for its answer.
        QTRY_COMPARE(peer.frames.size(), i + 1);
        QTest::qWait(50);
        QCOMPARE(peer.frames.size(), i + 1);
        QCOMPARE(runner->current(), jobs[i]);
        peer.write(Reply('K', QByteArray(1, peer.frames.last().at(9))));
        QTRY_VERIFY(jobs[i]->isFinished());
    }
    QCOMPARE(screenDigits(peer), QStringLiteral("213"));
    QCOMPARE(ended, (QList<int>{0, 1, 2}));
    QVERIFY(runner->isIdle());
}

void TestCardJobs::timeLimitEndsTheJobAndTheNextStarts()
{
    PtyPeer peer; // never answers
    qv::Link link;
    QVERIFY(link.openPort(peer.path(), 57600));
    CommandJob* silent = screenJob(link, qv::cmd::Screen::Off, 300);
    CommandJob* next = screenJob(link, qv::cmd::Screen::On, 300);
    QSignalSpy silentEnd(silent, &qv::CardJob::finished);
    QSignalSpy nextStart(next, &qv::CardJob::started);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(link.jobs()->run(silent));
    QVERIFY(link.jobs()->run(next));
    QVERIFY(silentEnd.wait(2000));
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 300 && elapsed < 1000, qPrintable(QString::number(elapsed)));
    QCOMPARE(silentEnd.first().at(0).toBool(), false);
    QCOMPARE(silentEnd.first().at(1).toString(), QStringLiteral("no reply within 300 ms"));
    QCOMPARE(nextStart.size(), 0); // not before the one ahead of it has gone
    QVERIFY(nextStart.wait(1000));
    QTRY_COMPARE(screenDigits(peer), QStringLiteral("21"));
}

void TestCardJobs::replyEndsTheJobAfterTheDispatcherActed_data()
{
    QTest::addColumn<bool>("byLetter");
    QTest::addRow("reply letter 'g'") << true;
    QTest::addRow("dispatcher signal cardAnswered") << false;
}

void TestCardJobs::replyEndsTheJobAfterTheDispatcherActed()
{
    QFETCH(bool, byLetter);
    PtyPeer peer;
    peer.respond = [](const QByteArray& frame, int) {
        return frame.at(8) == 'g' ? Reply('g', QByteArray::fromHex("08043030313030 0A00 30 010203")) : QByteArray();
    };
    qv::Link link;
    QVERIFY(link.openPort(peer.path(), 57600));
    std::unique_ptr<CommandJob> job =
        byLetter
            ? std::make_unique<CommandJob>(&link, qv::cmd::ReadScreenParams(), 'g', 2000)
            : std::make_unique<CommandJob>(&link, qv::cmd::ReadScreenParams(), &ReplyDispatcher::cardAnswered, 2000);
    // Whoever hears of the end finds the reply's values already in place.
    bool stateAtEnd = false;
    connect(job.get(), &qv::CardJob::finished, this, [&] { stateAtEnd = link.replyState().CardAnswered; });
    QSignalSpy end(job.get(), &qv::CardJob::finished);
    QVERIFY(link.jobs()->run(job.get()));
    QVERIFY(end.wait(2000));
    QCOMPARE(end.first().at(0).toBool(), true);
    QVERIFY(stateAtEnd);
    QCOMPARE(job->reply().isEmpty(), !byLetter);
    if (byLetter)
        QCOMPARE(job->reply().at(8), 'g');
}

void TestCardJobs::unwritableFrameFailsFromTheEventLoop()
{
    qv::Link link; // no port
    CommandJob job(&link, qv::cmd::ReadScreenParams(), &ReplyDispatcher::cardAnswered, 60000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(link.jobs()->run(&job));
    // Connected after the start, and still told.
    QSignalSpy end(&job, &qv::CardJob::finished);
    QVERIFY(end.wait(1000));
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(end.first().at(0).toBool(), false);
    QVERIFY(link.jobs()->isIdle());
}

void TestCardJobs::lostPortEndsTheRunningJobAndTheQueuedOnes()
{
    auto peer = std::make_unique<PtyPeer>(); // never answers
    qv::Link link;
    QVERIFY(link.openPort(peer->path(), 57600));
    QTRY_VERIFY(!link.isSettling());
    qv::TransferService transfers(nullptr);
    transfers.attach(link);

    CommandJob* running = screenJob(link, qv::cmd::Screen::Off, 60000);
    CommandJob* queued = screenJob(link, qv::cmd::Screen::On, 60000);
    QSignalSpy runningEnd(running, &qv::CardJob::finished);
    QSignalSpy queuedStart(queued, &qv::CardJob::started);
    QSignalSpy queuedEnd(queued, &qv::CardJob::finished);
    QVERIFY(link.jobs()->run(running));
    QVERIFY(link.jobs()->run(queued));
    qv::ProgramTransferJob* transfer = transfers.sendStream(blocks({3}), qv::ProgramTransferJob::Single, 1);
    QVERIFY(transfer);
    QSignalSpy transferEnd(transfer, &qv::CardJob::finished);
    QCOMPARE(link.jobs()->queued(), 2);
    QTRY_COMPARE(peer->frames.size(), 1);

    QElapsedTimer clock;
    clock.start();
    peer->hangUp();
    QVERIFY(runningEnd.wait(2000));
    QVERIFY(clock.elapsed() < 2000);
    QCOMPARE(runningEnd.first().at(0).toBool(), false);
    QCOMPARE(runningEnd.first().at(1).toString(), QStringLiteral("the port was lost"));
    // The queued ones end with it, without a frame of theirs going out; a transfer that never
    // began counts as neither sent nor lost.
    QCOMPARE(queuedEnd.size(), 1);
    QCOMPARE(queuedEnd.first().at(0).toBool(), false);
    QCOMPARE(queuedStart.size(), 0);
    QCOMPARE(transferEnd.size(), 1);
    QCOMPARE(transferEnd.first().at(0).toBool(), false);
    QCOMPARE(transfer->failure(), qv::ProgramTransferJob::Failure::NotStarted);
    QCOMPARE(transfers.status().loseCount, 0);
    QCOMPARE(transfers.status().okCount, 0);
    QVERIFY(link.jobs()->isIdle());
}

void TestCardJobs::dialogTransferBlanksPausesSendsAndRestores()
{
    // The card acknowledges each block and each screen frame at once; the times are the card's.
    PtyPeer peer;
    QElapsedTimer clock;
    QList<qint64> at;
    peer.respond = [&](const QByteArray& frame, int) {
        at << clock.elapsed();
        const char letter = frame.at(8);
        return Reply(letter, QByteArray(1, letter == 'A' ? frame.at(11) : frame.at(9)));
    };
    qv::Link link;
    QVERIFY(link.openPort(peer.path(), 115200));
    qv::TransferService transfers(nullptr);
    transfers.attach(link);
    QCOMPARE(transfers.blankPauseMs, 1000);
    QCOMPARE(transfers.finalPauseMs, 200);
    clock.start();
    qv::ProgramTransferJob* job = transfers.sendStream(blocks({4, 5}), qv::ProgramTransferJob::Dialog, 0);
    QVERIFY(job);
    QSignalSpy end(job, &qv::CardJob::finished);
    QVERIFY(end.wait(5000));
    QCOMPARE(end.first().at(0).toBool(), true);

    QTRY_COMPARE(peer.frames.size(), 4);
    QString letters;
    for (const QByteArray& f : peer.frames)
        letters += QLatin1Char(f.at(8));
    QCOMPARE(letters, QStringLiteral("KAAK"));
    QCOMPARE(screenDigits(peer), QStringLiteral("21"));
    QCOMPARE(quint8(peer.frames[1].at(11)), 4);
    QCOMPARE(quint8(peer.frames[2].at(11)), 5);
    // A second of dark screen before the first block, the next block on its acknowledgement,
    // 200 ms after the last one the screen comes on again.
    // Measured where the frames arrive, so the pty's delivery of the earlier frame may eat a few
    // milliseconds of a pause (999 ms was seen on a busy machine).
    const qint64 blank = at[1] - at[0], between = at[2] - at[1], final = at[3] - at[2];
    const QString times = QStringLiteral("%1 / %2 / %3 ms").arg(blank).arg(between).arg(final);
    constexpr qint64 delivery = 20;
    QVERIFY2(blank >= 1000 - delivery && blank < 1400, qPrintable(times));
    QVERIFY2(between < 150, qPrintable(times));
    QVERIFY2(final >= 200 - delivery && final < 500, qPrintable(times));
    QCOMPARE(transfers.status().okCount, 2);
}

QTEST_GUILESS_MAIN(TestCardJobs)
#include "test_cardjobs.moc"
