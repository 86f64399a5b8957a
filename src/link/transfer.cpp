#include "transfer.h"

#include "encode/sentstate.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTransfer, "qv.transfer", QtWarningMsg)

namespace qv {

namespace {
// The card acknowledges a block with the slot it carries.
quint8 slotOf(const QByteArray& stream, int block)
{
    return quint8(stream[qsizetype(block) * kBlockSize + kBlockSlotAt]);
}
} // namespace

ProgramTransferJob::ProgramTransferJob(QByteArray stream, Mode mode, int itemId, TransferStatus* status, WriteBlock write,
                             SendScreen screen, QObject* parent)
    : CardJob(parent), m_stream(std::move(stream)), m_mode(mode), m_itemId(itemId), m_status(status),
      m_write(std::move(write)), m_screen(std::move(screen))
{
    // Only whole blocks are sent.
    m_blocks = int(m_stream.size() / kBlockSize);
    for (int i = 0; i < m_blocks; ++i)
        m_wireTotal += frameOf(i).size();
}

QByteArray ProgramTransferJob::frameOf(int block) const
{
    // A length beyond the block would read the next block's bytes; the block is the limit. The
    // record of what the card holds digests the same bytes.
    return BlockFrame(m_stream, block);
}

int ProgramTransferJob::blockTimeoutMs(int frameBytes) const
{
    if (baud <= 0)
        return ackTimeoutMs;
    return ackTimeoutMs + int((qint64(frameBytes) * 10 * 1000 + baud - 1) / baud);
}

bool ProgramTransferJob::begin()
{
    // The stream is let go at the end; there is nothing to send a second time.
    if (m_begun)
        return refuse(QStringLiteral("a transfer runs once"));
    if (m_mode == Dialog) {
        // Nothing can reach the card: say so now instead of blanking nothing and timing out.
        if (!m_screen || !m_screen('2'))
            return refuse(QStringLiteral("the screen could not be blanked: the port is closed"));
        m_begun = true;
        pause(blankPauseMs, [this] { firstBlock(); });
        return true;
    }
    m_begun = true;
    pause(0, [this] { firstBlock(); });
    return true;
}

void ProgramTransferJob::firstBlock()
{
    m_next = 0;
    if (m_blocks == 0) {
        // Nothing to send; the dialog still turns the screen it blanked back on.
        succeed();
        return;
    }
    writeNext();
}

void ProgramTransferJob::succeed()
{
    if (m_mode != Dialog) {
        m_stream.clear();
        finish(true, QStringLiteral("%1 of %1 blocks acknowledged").arg(m_blocks));
        return;
    }
    pause(finalPauseMs, [this] { endWithScreenOn(); });
}

void ProgramTransferJob::endWithScreenOn()
{
    m_screenRestored = m_screen('1');
    m_stream.clear();
    finish(true, m_screenRestored ? QStringLiteral("%1 of %1 blocks acknowledged").arg(m_blocks)
                                  : QStringLiteral("%1 of %1 blocks acknowledged; the screen-on frame could not be "
                                                   "written")
                                        .arg(m_blocks));
}

void ProgramTransferJob::writeNext()
{
    const QByteArray frame = frameOf(m_next);
    m_awaitedSlot = slotOf(m_stream, m_next);
    if (!m_write(frame)) {
        fail(Failure::WriteFailed);
        return;
    }
    m_wireDone += frame.size();
    await(blockTimeoutMs(int(frame.size())));
}

void ProgramTransferJob::acknowledge(quint16 slot)
{
    if (!isRunning() || m_awaitedSlot < 0 || slot != m_awaitedSlot)
        return;
    answered();
    m_awaitedSlot = -1;
    m_status->result = TransferStatus::Success;
    ++m_status->okCount;
    emit blockAcknowledged(m_next, slot, frameOf(m_next));
    ++m_next;
    reportProgress(m_next, m_blocks, m_wireDone);
    if (m_next < m_blocks)
        writeNext();
    else
        succeed();
}

void ProgramTransferJob::timedOut()
{
    qCInfo(lcTransfer) << "no acknowledgement for slot" << m_awaitedSlot;
    // Registered before the end is reported, so whatever starts next already knows.
    emit blockTimedOut(m_awaitedSlot, limitMs());
    fail(Failure::NoAck);
}

void ProgramTransferJob::lostPort()
{
    // A block awaiting its acknowledgement will never get it. In a pause the next frame is
    // written now, and the closed port refuses it as it would have after the pause.
    if (isAwaiting())
        fail(Failure::PortLost);
    else
        cutPauseShort();
}

void ProgramTransferJob::cancelled()
{
    fail(Failure::Cancelled);
}

void ProgramTransferJob::endedUnstarted()
{
    m_failure = Failure::NotStarted;
    m_screenRestored = true;
    m_stream.clear();
}

void ProgramTransferJob::fail(Failure why)
{
    m_failure = why;
    m_failedBlock = m_next;
    m_failedSlot = m_next < m_blocks ? slotOf(m_stream, m_next) : -1;
    m_awaitedSlot = -1;
    m_status->result = TransferStatus::Failure;
    ++m_status->loseCount;
    if (m_mode == Dialog)
        m_screenRestored = m_screen('1');
    const QString text = failureText();
    m_stream.clear();
    finish(false, text);
}

QString ProgramTransferJob::failureText() const
{
    switch (m_failure) {
    case Failure::NoAck:
        return QStringLiteral("block %1 (slot %2) was not acknowledged").arg(m_failedBlock + 1).arg(m_failedSlot);
    case Failure::WriteFailed:
        return QStringLiteral("block %1 (slot %2) could not be written to the port")
            .arg(m_failedBlock + 1)
            .arg(m_failedSlot);
    case Failure::PortLost:
        return QStringLiteral("the port was lost while block %1 (slot %2) awaited its acknowledgement")
            .arg(m_failedBlock + 1)
            .arg(m_failedSlot);
    case Failure::Cancelled:
    case Failure::NotStarted:
    case Failure::None:
        break;
    }
    return QStringLiteral("failed");
}

} // namespace qv
