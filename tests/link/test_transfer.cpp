/*
 * Unit tests of ProgramTransferJob and TransferService that use fake write callbacks in place of a
 * port. stream() builds a byte stream of padded blocks, each one a framed payload that carries a
 * slot number. job() wraps such a stream in a job whose block and screen callbacks append to a
 * Wire, or return false once the wire's port is marked gone. Each test starts the job, waits with
 * QTRY until a block has been written, then calls acknowledge() with a slot and checks the
 * finished signal, the shared TransferStatus counters and the screen digits. The last three tests
 * go through TransferService, which also tracks how many acknowledgements a slot may still receive
 * after its job timed out.
 */
#include "link/framecodec.h"
#include "link/link.h"
#include "link/transfer.h"
#include "link/transferservice.h"

#include <QSignalSpy>
#include <QTest>

using qv::ProgramTransferJob;
using qv::TransferStatus;

namespace {

// A stream of whole blocks, one 'A' frame per slot, the frame's byte 11 holding the slot.
QByteArray stream(const QList<int>& slotNumbers, int extraBytes = 0)
{
    QByteArray s;
    for (int slot : slotNumbers) {
        QByteArray payload(40, '\x11');
        payload[0] = 0;
        payload[1] = 0;
        // char(slot) keeps only the low eight bits, so the slot numbers used here stay below 256.
        payload[2] = char(slot);
        QByteArray block = qv::BuildFrame(payload, 'A');
        // Zero padding up to kBlockSize gives every block the same size, so the frame must not be
        // longer than kBlockSize; allAcknowledged shows that only the frame's own length is
        // written.
        block.append(qv::kBlockSize - block.size(), '\0');
        s += block;
    }
    // Trailing bytes after the last whole block; with 100 of them, onlyWholeBlocksAreSent still
    // sees blockCount() report 2.
    s.append(extraBytes, '\x55');
    return s;
}

// Records what a job writes, in order: each block passed to the block callback and each screen
// digit. Setting portGone makes both callbacks return false, which the job treats as a write
// failure (see portGoneFailsAtOnce).
struct Wire
{
    QList<QByteArray> blocks;
    QString screen;
    bool portGone = false;
};

// wire must outlive the returned job, because both callbacks hold its pointer.
std::unique_ptr<ProgramTransferJob> job(const QByteArray& s, ProgramTransferJob::Mode mode, TransferStatus* status, Wire* wire)
{
    auto j = std::make_unique<ProgramTransferJob>(
        s, mode, 7, status,
        [wire](const QByteArray& b) {
            if (wire->portGone)
                return false;
            wire->blocks.append(b);
            return true;
        },
        [wire](char digit) {
            if (wire->portGone)
                return false;
            wire->screen += QLatin1Char(digit);
            return true;
        });
    // Short limits keep the tests that wait out an acknowledgement that never comes well inside
    // the spies' 1000 and 2000 ms waits.
    j->ackTimeoutMs = 150;
    j->blankPauseMs = 20;
    j->finalPauseMs = 20;
    return j;
}

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT
private slots:
    void allAcknowledged();
    void missingAckStopsTheTransfer();
    void ackForAnotherSlotDoesNotCount();
    void onlyWholeBlocksAreSent();
    void emptyDialogSendTurnsScreenOn();
    void portGoneFailsAtOnce();
    void blockLimitIncludesWireTime_data();
    void blockLimitIncludesWireTime();
    void lateAckIsNotCountedForTheNextAttempt();
    void lateAckThatNeverComesStopsBeingExpected();
    void newPortForgetsTheLateAcks();
};

void TestTransfer::allAcknowledged()
{
    TransferStatus status;
    Wire wire;
    auto j = job(stream({4, 5, 6}), ProgramTransferJob::Dialog, &status, &wire);
    QSignalSpy done(j.get(), &ProgramTransferJob::finished);
    QSignalSpy progress(j.get(), &ProgramTransferJob::progress);
    j->start();
    // Slot 4 is the first block, so slot - 3 blocks (1, 2, then 3) have been written when each
    // slot's turn comes; every acknowledgement releases the next write.
    for (int slot : {4, 5, 6}) {
        QTRY_COMPARE(wire.blocks.size(), slot - 3);
        // The frame goes out as it is: its own length, no padding.
        QCOMPARE(wire.blocks.last().size(), 40 + qv::kFrameOverhead);
        j->acknowledge(quint16(slot));
    }
    QVERIFY(done.wait(1000));
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(status.okCount, 3);
    QCOMPARE(status.result, int(TransferStatus::Success));
    // Argument 3 of the last progress signal is the percentage, which reaches 100 after the third
    // of three blocks.
    QCOMPARE(progress.last().at(3).toInt(), 100);
    // The dialog's transfer blanks the screen first and switches it on again at the end.
    QCOMPARE(wire.screen, QStringLiteral("21"));
}

void TestTransfer::missingAckStopsTheTransfer()
{
    TransferStatus status;
    Wire wire;
    auto j = job(stream({0, 1, 2}), ProgramTransferJob::Dialog, &status, &wire);
    QSignalSpy done(j.get(), &ProgramTransferJob::finished);
    j->start();
    QTRY_COMPARE(wire.blocks.size(), 1);
    j->acknowledge(0);
    // Block 1 is written once slot 0 is acknowledged but is never answered, so the job waits
    // ackTimeoutMs (150) and then fails; the 2000 ms wait leaves room for that.
    QVERIFY(done.wait(2000));
    QCOMPARE(done.first().first().toBool(), false);
    QCOMPARE(wire.blocks.size(), 2); // the third block is never written
    QCOMPARE(status.okCount, 1);
    QCOMPARE(status.loseCount, 1);
    QCOMPARE(status.result, int(TransferStatus::Failure));
    // The screen is switched back on even after a failure.
    QCOMPARE(wire.screen, QStringLiteral("21"));
}

void TestTransfer::ackForAnotherSlotDoesNotCount()
{
    TransferStatus status;
    Wire wire;
    auto j = job(stream({9}), ProgramTransferJob::Single, &status, &wire);
    QSignalSpy done(j.get(), &ProgramTransferJob::finished);
    j->acknowledge(9); // an answer before the block is written is not an answer to it
    j->start();
    // Slot 8 does not match the written block's slot 9, so the block times out and is counted
    // lost.
    j->acknowledge(8);
    QVERIFY(done.wait(2000));
    QCOMPARE(done.first().first().toBool(), false);
    QCOMPARE(status.okCount, 0);
    QCOMPARE(status.loseCount, 1);
    QVERIFY(wire.screen.isEmpty()); // single sends leave the screen alone
}

void TestTransfer::onlyWholeBlocksAreSent()
{
    TransferStatus status;
    Wire wire;
    auto j = job(stream({1, 2}, 100), ProgramTransferJob::Single, &status, &wire);
    QCOMPARE(j->blockCount(), 2);
    QSignalSpy done(j.get(), &ProgramTransferJob::finished);
    j->start();
    QTRY_COMPARE(wire.blocks.size(), 1);
    j->acknowledge(1);
    j->acknowledge(2);
    // acknowledge(2) may already finish the job and emit finished before wait() is called, and
    // wait() only sees a new emission, so an earlier one is accepted as well.
    QVERIFY(done.count() == 1 || done.wait(1000));
    QCOMPARE(wire.blocks.size(), 2);
    QCOMPARE(status.okCount, 2);
}

void TestTransfer::emptyDialogSendTurnsScreenOn()
{
    TransferStatus status;
    Wire wire;
    // An empty stream has no blocks, yet Dialog mode still writes the screen-off and screen-on
    // digits and leaves result at None.
    auto j = job(QByteArray(), ProgramTransferJob::Dialog, &status, &wire);
    QSignalSpy done(j.get(), &ProgramTransferJob::finished);
    j->start();
    QVERIFY(done.wait(1000));
    QVERIFY(wire.blocks.isEmpty());
    QCOMPARE(wire.screen, QStringLiteral("21"));
    QCOMPARE(status.result, int(TransferStatus::None));
}

void TestTransfer::portGoneFailsAtOnce()
{
    TransferStatus status;
    Wire wire;
    wire.portGone = true;
    auto j = job(stream({0, 1}), ProgramTransferJob::Single, &status, &wire);
    j->ackTimeoutMs = 60000; // must not be waited for
    j->start();
    // Reported from the event loop: a caller that connects after start() still hears of it.
    QSignalSpy done(j.get(), &ProgramTransferJob::finished);
    QVERIFY(done.wait(1000));
    QCOMPARE(done.first().first().toBool(), false);
    // The first write returned false, so the job failed at block 0 without waiting for any
    // acknowledgement.
    QCOMPARE(j->failure(), ProgramTransferJob::Failure::WriteFailed);
    QCOMPARE(j->failedBlock(), 0);
    QCOMPARE(status.loseCount, 1);
}

void TestTransfer::blockLimitIncludesWireTime_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<int>("limitMs");
    // With baud 0 the limit is ackTimeoutMs alone, however long the frame.
    QTest::addRow("rate unknown") << 0 << 16384 << 5000;
    // One 512 x 128 single-colour page: 8192 bytes of planes in a 8225-byte frame.
    QTest::addRow("page at 9600") << 9600 << 8225 << 5000 + 8568;
    // The expected values add the wire time at ten bits per byte, rounded up to whole ms: 8225 ×
    // 10 × 1000 / 9600 = 8567.7 → 8568, and / 115200 = 713.98 → 714; 45 bytes at 57600 give 7.8 →
    // 8.
    QTest::addRow("page at 115200") << 115200 << 8225 << 5000 + 714;
    QTest::addRow("short text at 57600") << 57600 << 45 << 5000 + 8;
}

void TestTransfer::blockLimitIncludesWireTime()
{
    QFETCH(int, baud);
    QFETCH(int, frameBytes);
    QFETCH(int, limitMs);
    TransferStatus status;
    Wire wire;
    auto j = job(stream({1}), ProgramTransferJob::Single, &status, &wire);
    j->ackTimeoutMs = 5000;
    j->baud = baud;
    QCOMPARE(j->blockTimeoutMs(frameBytes), limitMs);
}

void TestTransfer::lateAckIsNotCountedForTheNextAttempt()
{
    // Two sends of the same program: the card answers the first one only after it timed out.
    qv::TransferService transfers(nullptr);
    Wire wire;
    transfers.writeBlock = [&wire](const QByteArray& b) {
        wire.blocks.append(b);
        return true;
    };
    transfers.sendScreen = [](char) { return true; };
    transfers.ackTimeoutMs = 100;
    // The service starts and holds the job; with no one acknowledging, it times out after 100 ms
    // and the service then counts one late answer as possible for slot 3.
    ProgramTransferJob* first = transfers.sendStream(stream({3}), ProgramTransferJob::Single, 1);
    QSignalSpy firstDone(first, &ProgramTransferJob::finished);
    QVERIFY(firstDone.wait(1000));
    QCOMPARE(firstDone.first().first().toBool(), false);
    QCOMPARE(transfers.lateAcknowledgementsExpected(3), 1);

    ProgramTransferJob* second = transfers.sendStream(stream({3}), ProgramTransferJob::Single, 1);
    QSignalSpy secondDone(second, &ProgramTransferJob::finished);
    QTRY_COMPARE(wire.blocks.size(), 2);
    // The service spends this acknowledgement on the expected late answer instead of passing it to
    // the second job, which goes on waiting.
    transfers.acknowledge(3); // the first block's late answer
    QCOMPARE(secondDone.count(), 0);
    QCOMPARE(transfers.lateAcknowledgementsExpected(3), 0);
    transfers.acknowledge(3); // the second block's own
    QTRY_COMPARE(secondDone.count(), 1);
    QCOMPARE(secondDone.first().first().toBool(), true);
    // The service's status spans both jobs: the first one's lost block and the second one's
    // acknowledged block.
    QCOMPARE(transfers.status().okCount, 1);
    QCOMPARE(transfers.status().loseCount, 1);
}

void TestTransfer::lateAckThatNeverComesStopsBeingExpected()
{
    qv::TransferService transfers(nullptr);
    transfers.writeBlock = [](const QByteArray&) { return true; };
    transfers.sendScreen = [](char) { return true; };
    transfers.ackTimeoutMs = 50;
    ProgramTransferJob* job = transfers.sendStream(stream({8}), ProgramTransferJob::Single, 1);
    QSignalSpy done(job, &ProgramTransferJob::finished);
    QVERIFY(done.wait(1000));
    QCOMPARE(transfers.lateAcknowledgementsExpected(8), 1);
    // Expectations are kept per slot, and slot 9 had no send that timed out.
    QCOMPARE(transfers.lateAcknowledgementsExpected(9), 0);
    // As long again as the block's limit, then an answer for slot 8 is a fresh one again.
    QTRY_COMPARE_WITH_TIMEOUT(transfers.lateAcknowledgementsExpected(8), 0, 1000);
}

void TestTransfer::newPortForgetsTheLateAcks()
{
    // Another card plugged in right after a send that timed out: its answer to the resend is its
    // own, nothing of the old line can still arrive.
    qv::Link link;
    qv::TransferService transfers(nullptr);
    transfers.attach(link);
    transfers.writeBlock = [](const QByteArray&) { return true; };
    transfers.sendScreen = [](char) { return true; };
    transfers.ackTimeoutMs = 100;
    ProgramTransferJob* first = transfers.sendStream(stream({5}), ProgramTransferJob::Single, 1);
    QSignalSpy firstDone(first, &ProgramTransferJob::finished);
    QVERIFY(firstDone.wait(1000));
    QCOMPARE(transfers.lateAcknowledgementsExpected(5), 1);

    // A port opened on the attached link drops every late acknowledgement still expected,
    // including slot 5's.
    emit link.portOpened(QStringLiteral("/dev/pts/9"), 57600);
    QCOMPARE(transfers.lateAcknowledgementsExpected(5), 0);
    // A long limit, so the second job cannot time out before its acknowledgement arrives.
    transfers.ackTimeoutMs = 5000;
    ProgramTransferJob* second = transfers.sendStream(stream({5}), ProgramTransferJob::Single, 1);
    QSignalSpy secondDone(second, &ProgramTransferJob::finished);
    // Lets the second job write its block first, because an acknowledgement that arrives before
    // the write is not taken as its answer.
    QTest::qWait(10);
    transfers.acknowledge(5);
    QTRY_COMPARE(secondDone.count(), 1);
    QCOMPARE(secondDone.first().first().toBool(), true);
    QCOMPARE(transfers.status().okCount, 1);
}

QTEST_GUILESS_MAIN(TestTransfer)
#include "test_transfer.moc"
