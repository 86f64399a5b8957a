#include "transfer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTransfer, "qv.transfer", QtWarningMsg)

namespace qv {

namespace {
int frameLength(const QByteArray& stream, qsizetype offset)
{
    return (quint8(stream[offset + 2]) << 8) | quint8(stream[offset + 3]);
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
        fail();
    });
}

QByteArray SendRVFThread::frameOf(int block) const
{
    const qsizetype offset = qsizetype(block) * kBlockSize;
    // A length beyond the block would read the next block's bytes; the block is the limit.
    const int n = qBound(0, frameLength(m_stream, offset), kBlockSize);
    return m_stream.mid(offset, n);
}

void SendRVFThread::start()
{
    m_running = true;
    m_next = 0;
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
        m_screen('1');
        finish(true);
    });
}

void SendRVFThread::writeNext()
{
    const QByteArray frame = frameOf(m_next);
    m_awaitedSlot = quint8(m_stream[qsizetype(m_next) * kBlockSize + 11]);
    if (!m_write(frame)) {
        fail();
        return;
    }
    m_wireDone += frame.size();
    m_timeout.start(ackTimeoutMs);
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
        fail();
}

void SendRVFThread::fail()
{
    m_timeout.stop();
    m_awaitedSlot = -1;
    m_status->result = TransferStatus::Failure;
    ++m_status->loseCount;
    if (m_mode == Dialog)
        m_screen('1');
    finish(false);
}

void SendRVFThread::finish(bool ok)
{
    m_running = false;
    m_stream.clear();
    emit finished(ok);
}

} // namespace qv
