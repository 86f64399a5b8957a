#include "transfer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTransfer, "qv.transfer", QtWarningMsg)

namespace qv {

namespace {
int frameLength(const QByteArray& stream, qsizetype offset)
{
    return (quint8(stream[offset + kFrameLengthAt]) << 8) | quint8(stream[offset + kFrameLengthAt + 1]);
}

// The card acknowledges a block with the slot it carries.
quint8 slotOf(const QByteArray& stream, int block)
{
    return quint8(stream[qsizetype(block) * kBlockSize + kBlockSlotAt]);
}
} // namespace

SendRVFThread::SendRVFThread(QByteArray stream, Mode mode, int itemId, TransferStatus* status, WriteBlock write,
                             SendScreen screen, QObject* parent)
    : QObject(parent), m_stream(std::move(stream)), m_mode(mode), m_itemId(itemId), m_status(status),
      m_write(std::move(write)), m_screen(std::move(screen))
{
    // Only whole blocks are sent.
    m_blocks = int(m_stream.size() / kBlockSize);
    for (int i = 0; i < m_blocks; ++i)
        m_wireTotal += frameOf(i).size();
    m_timeout.setSingleShot(true);
    m_timeout.setTimerType(Qt::PreciseTimer);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        qCInfo(lcTransfer) << "no acknowledgement for slot" << m_awaitedSlot;
        // Registered before the end is reported, so whatever starts next already knows.
        emit blockTimedOut(m_awaitedSlot, m_timeout.interval());
        fail(Failure::NoAck);
    });
}

QByteArray SendRVFThread::frameOf(int block) const
{
    const qsizetype offset = qsizetype(block) * kBlockSize;
    // A length beyond the block would read the next block's bytes; the block is the limit.
    const int n = qBound(0, frameLength(m_stream, offset), kBlockSize);
    return m_stream.mid(offset, n);
}

int SendRVFThread::blockTimeoutMs(int frameBytes) const
{
    if (baud <= 0)
        return ackTimeoutMs;
    return ackTimeoutMs + int((qint64(frameBytes) * 10 * 1000 + baud - 1) / baud);
}

void SendRVFThread::start()
{
    m_running = true;
    m_next = 0;
    QTimer::singleShot(0, this, &SendRVFThread::begin);
}

void SendRVFThread::begin()
{
    if (!m_running)
        return;
    if (m_blocks == 0) {
        // Nothing to send; the dialog still turns the screen it blanked back on.
        if (m_mode == Dialog)
            endWithScreenOn();
        else
            finish(true);
        return;
    }
    writeNext();
}

void SendRVFThread::endWithScreenOn()
{
    QTimer::singleShot(finalPauseMs, this, [this] {
        m_screenRestored = m_screen('1');
        finish(true);
    });
}

void SendRVFThread::writeNext()
{
    const QByteArray frame = frameOf(m_next);
    m_awaitedSlot = slotOf(m_stream, m_next);
    if (!m_write(frame)) {
        fail(Failure::WriteFailed);
        return;
    }
    m_wireDone += frame.size();
    m_timeout.start(blockTimeoutMs(int(frame.size())));
}

void SendRVFThread::acknowledge(quint16 slot)
{
    if (!m_running || m_awaitedSlot < 0 || slot != m_awaitedSlot)
        return;
    m_timeout.stop();
    m_awaitedSlot = -1;
    m_status->result = TransferStatus::Success;
    ++m_status->okCount;
    ++m_next;
    emit progress(m_next, m_blocks, m_wireDone, (m_next * 100) / m_blocks);
    if (m_next < m_blocks) {
        writeNext();
        return;
    }
    if (m_mode == Dialog)
        endWithScreenOn();
    else
        finish(true);
}

void SendRVFThread::abort()
{
    if (m_running && m_awaitedSlot >= 0)
        fail(Failure::PortLost);
}

void SendRVFThread::fail(Failure why)
{
    m_timeout.stop();
    m_failure = why;
    m_failedBlock = m_next;
    m_failedSlot = m_next < m_blocks ? slotOf(m_stream, m_next) : -1;
    m_awaitedSlot = -1;
    m_status->result = TransferStatus::Failure;
    ++m_status->loseCount;
    if (m_mode == Dialog)
        m_screenRestored = m_screen('1');
    finish(false);
}

void SendRVFThread::finish(bool ok)
{
    m_running = false;
    m_stream.clear();
    emit finished(ok);
}

} // namespace qv
