#include "transferservice.h"

#include "cardjob.h"
#include "lateanswers.h"
#include "encode/programstream.h"
#include "link.h"
#include "store/projectstore.h"

namespace qv {

TransferService::TransferService(ProjectStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_runner(new CardJobRunner(nullptr, this))
{
    m_recordFlush.setSingleShot(true);
    m_recordFlush.setInterval(kRecordFlushMs);
    connect(&m_recordFlush, &QTimer::timeout, this, &TransferService::flushRecords);
}

void TransferService::flushRecords()
{
    m_recordFlush.stop();
    if (!m_store)
        return;
    for (int cardId : m_store->flushSentBlocks())
        emit blocksRecorded(cardId);
}

void TransferService::attach(Link& link)
{
    m_link = &link;
    writeBlock = [&link](const QByteArray& frame) { return link.writeRaw(frame); };
    sendScreen = [&link](char digit) { return link.send(cmd::ScreenControl(static_cast<cmd::Screen>(digit))); };
    connect(link.dispatcher(), &ReplyDispatcher::acknowledged, this, &TransferService::acknowledge);
    // Time limits and the time left are reckoned at the rate the port runs at.
    baud = link.baudRate();
    connect(&link, &Link::portOpened, this, [this](const QString&, int rate) {
        baud = rate;
        // A late answer can only come down the line its block went out on: once the port is
        // opened anew (another card, the same one plugged in again), the first acknowledgement of
        // a slot is that card's answer to its own block and must count.
        m_late.clear();
    });
    m_runner = link.jobs();
}

Link* TransferService::link() const
{
    return m_link;
}

QByteArray TransferService::streamFor(int programId, QString* error)
{
    return streamFor(programId, error, nullptr);
}

QByteArray TransferService::streamFor(int programId, QString* error, QByteArray* source)
{
    QByteArray stream;
    StoredProgram program;
    StreamResult result = ReadStoredProgram(*m_store, programId, &program);
    if (result.ok())
        result = BuildProgramStream(program.row, program.card, &stream);
    if (!result.ok() && error)
        *error = DescribeStreamError(result, language);
    if (source)
        *source = ProgramSourceKey(program.row, program.card);
    return stream;
}

ProgramTransferJob* TransferService::sendProgram(int programId, QString* error)
{
    // The tree sends by kind: text programs one block, rich-text programs their pages, image
    // programs their one page. A program that is gone, like one of another kind, has nothing to
    // send.
    StoredProgram program;
    if (!ReadStoredProgram(*m_store, programId, &program).ok())
        return nullptr;
    const int type = program.row.type;
    QByteArray stream;
    StreamResult result;
    if (type == TextProgram)
        result = BuildTextStream(program.row, &stream);
    else if (type == RichTextProgram)
        result = BuildPageStream(program.row, program.card, &stream);
    else if (type == ImageProgram)
        result = BuildImageStream(program.row, program.card, &stream);
    else
        return nullptr;
    // A program built only in part (pages past the last slot) is refused whole, as the send
    // dialog and the export refuse it: a card showing some of its pages would pass for success.
    if (!result.ok()) {
        if (error)
            *error = DescribeStreamError(result, language);
        return nullptr;
    }
    if (stream.isEmpty())
        return nullptr;
    OutgoingStream outgoing;
    outgoing.append(stream, ProgramSourceKey(program.row, program.card));
    return sendStream(outgoing, ProgramTransferJob::Single, programId, program.row.cardId);
}

ProgramTransferJob* TransferService::sendStream(const OutgoingStream& stream, ProgramTransferJob::Mode mode, int itemId,
                                           int cardId)
{
    // The store's check before its first write runs now, not in the middle of the transfer when
    // the first records are written.
    if (cardId >= 0 && m_store)
        m_store->prepareForWriting();
    ProgramTransferJob* job = sendStream(stream.blocks, mode, itemId);
    if (!job || cardId < 0)
        return job;
    const QList<QByteArray> sources = stream.sources;
    connect(job, &ProgramTransferJob::blockAcknowledged, this,
            [this, cardId, sources](int block, int slot, const QByteArray& frame) {
                // Nothing touches the disk between two blocks: the records go to the store in one
                // transaction a second later, or when the send ends.
                m_store->recordSentBlock(cardId, slot, BlockDigest(frame), sources.value(block));
                if (!m_recordFlush.isActive())
                    m_recordFlush.start();
            });
    return job;
}

ProgramTransferJob* TransferService::sendStream(QByteArray stream, ProgramTransferJob::Mode mode, int itemId)
{
    auto* job = new ProgramTransferJob(std::move(stream), mode, itemId, &m_status, writeBlock, sendScreen, this);
    job->ackTimeoutMs = ackTimeoutMs;
    job->blankPauseMs = blankPauseMs;
    job->finalPauseMs = finalPauseMs;
    job->baud = baud;
    connect(job, &ProgramTransferJob::blockTimedOut, this, &TransferService::expectLateAcknowledgement);
    connect(job, &CardJob::started, this, [this, job] { emit transferStarted(job); });
    connect(job, &CardJob::finished, this, [this, job](bool ok) {
        // Before the service says that the send ended, what it sent is on record.
        flushRecords();
        m_jobs.removeAll(job);
        job->deleteLater();
        emit transferFinished(ok);
    });
    m_jobs.append(job);
    if (!m_runner->run(job)) {
        m_jobs.removeAll(job);
        delete job;
        return nullptr;
    }
    return job;
}

double TransferService::wireSeconds(qint64 bytes) const
{
    return baud > 0 ? double(bytes) * 10.0 / baud : -1.0;
}

void TransferService::expectLateAcknowledgement(int slot, int withinMs)
{
    m_late[slot].append(QDeadlineTimer(withinMs));
    // Should this process let go of the port first, the next one on it must know to wait.
    if (m_link && m_link->lateAnswers())
        m_link->lateAnswers()->expect(m_link->portIdentity(), slot, withinMs);
}

int TransferService::lateAcknowledgementsExpected(int slot)
{
    auto it = m_late.find(slot);
    if (it == m_late.end())
        return 0;
    it->removeIf([](const QDeadlineTimer& t) { return t.hasExpired(); });
    if (it->isEmpty()) {
        m_late.erase(it);
        return 0;
    }
    return int(it->size());
}

void TransferService::acknowledge(quint16 slot)
{
    if (lateAcknowledgementsExpected(slot) > 0) {
        m_late[slot].removeFirst();
        if (m_late[slot].isEmpty() && m_link && m_link->lateAnswers())
            m_link->lateAnswers()->answered(m_link->portIdentity(), slot);
        return;
    }
    // A job that finishes here leaves the list; walk a copy.
    const QList<QPointer<ProgramTransferJob>> jobs = m_jobs;
    for (const QPointer<ProgramTransferJob>& job : jobs)
        if (job)
            job->acknowledge(slot);
}

} // namespace qv
