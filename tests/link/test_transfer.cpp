#include "link/framecodec.h"
#include "link/transfer.h"

#include <QSignalSpy>
#include <QTest>

using qv::SendRVFThread;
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
        payload[2] = char(slot);
        QByteArray block = qv::BuildFrame(payload, 'A');
        block.append(qv::kBlockSize - block.size(), '\0');
        s += block;
    }
    s.append(extraBytes, '\x55');
    return s;
}

struct Wire
{
    QList<QByteArray> blocks;
    QString screen;
    bool portGone = false;
};

std::unique_ptr<SendRVFThread> job(const QByteArray& s, SendRVFThread::Mode mode, TransferStatus* status, Wire* wire)
{
    auto j = std::make_unique<SendRVFThread>(
        s, mode, 7, status,
        [wire](const QByteArray& b) {
            if (wire->portGone)
                return false;
            wire->blocks.append(b);
            return true;
        },
        [wire](char digit) { wire->screen += QLatin1Char(digit); });
    j->ackTimeoutMs = 150;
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
};

void TestTransfer::allAcknowledged()
{
    TransferStatus status;
    Wire wire;
    auto j = job(stream({4, 5, 6}), SendRVFThread::Dialog, &status, &wire);
    QSignalSpy done(j.get(), &SendRVFThread::finished);
    QSignalSpy progress(j.get(), &SendRVFThread::progress);
    j->start();
    for (int slot : {4, 5, 6}) {
        QCOMPARE(wire.blocks.size(), slot - 3);
        // The frame goes out as it is: its own length, no padding.
        QCOMPARE(wire.blocks.last().size(), 40 + qv::kFrameOverhead);
        j->acknowledge(quint16(slot));
    }
    QVERIFY(done.wait(1000));
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(status.okCount, 3);
    QCOMPARE(status.result, int(TransferStatus::Success));
    QCOMPARE(progress.last().at(3).toInt(), 100);
    QCOMPARE(wire.screen, QStringLiteral("1"));
}

void TestTransfer::missingAckStopsTheTransfer()
{
    TransferStatus status;
    Wire wire;
    auto j = job(stream({0, 1, 2}), SendRVFThread::Dialog, &status, &wire);
    QSignalSpy done(j.get(), &SendRVFThread::finished);
    j->start();
    j->acknowledge(0);
    QVERIFY(done.wait(2000));
    QCOMPARE(done.first().first().toBool(), false);
    QCOMPARE(wire.blocks.size(), 2); // the third block is never written
    QCOMPARE(status.okCount, 1);
    QCOMPARE(status.loseCount, 1);
    QCOMPARE(status.result, int(TransferStatus::Failure));
    QCOMPARE(wire.screen, QStringLiteral("1"));
}

void TestTransfer::ackForAnotherSlotDoesNotCount()
{
    TransferStatus status;
    Wire wire;
    auto j = job(stream({9}), SendRVFThread::Single, &status, &wire);
    QSignalSpy done(j.get(), &SendRVFThread::finished);
    j->acknowledge(9); // an answer before the block is written is not an answer to it
    j->start();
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
    auto j = job(stream({1, 2}, 100), SendRVFThread::Single, &status, &wire);
    QCOMPARE(j->blockCount(), 2);
    QSignalSpy done(j.get(), &SendRVFThread::finished);
    j->start();
    j->acknowledge(1);
    j->acknowledge(2);
    QVERIFY(done.count() == 1 || done.wait(1000));
    QCOMPARE(wire.blocks.size(), 2);
    QCOMPARE(status.okCount, 2);
}

void TestTransfer::emptyDialogSendTurnsScreenOn()
{
    TransferStatus status;
    Wire wire;
    auto j = job(QByteArray(), SendRVFThread::Dialog, &status, &wire);
    QSignalSpy done(j.get(), &SendRVFThread::finished);
    j->start();
    QVERIFY(done.wait(1000));
    QVERIFY(wire.blocks.isEmpty());
    QCOMPARE(wire.screen, QStringLiteral("1"));
    QCOMPARE(status.result, int(TransferStatus::None));
}

void TestTransfer::portGoneFailsAtOnce()
{
    TransferStatus status;
    Wire wire;
    wire.portGone = true;
    auto j = job(stream({0, 1}), SendRVFThread::Single, &status, &wire);
    j->ackTimeoutMs = 60000; // must not be waited for
    QSignalSpy done(j.get(), &SendRVFThread::finished);
    j->start();
    QCOMPARE(done.count(), 1);
    QCOMPARE(status.loseCount, 1);
}

QTEST_GUILESS_MAIN(TestTransfer)
#include "test_transfer.moc"
