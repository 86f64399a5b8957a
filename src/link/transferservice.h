#pragma once

#include "link/transfer.h"

#include "encode/sentstate.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace qv {

class CardJobRunner;
class Link;
class ProjectStore;

// Starts program transfers and keeps what the status bar shows of them. The port side (raw block
// writes, 'K' frames) and the stream builders are handed in, so the same service drives a serial
// port, a TCP device server or the virtual card. Transfers run one at a time with the link's other
// jobs on its runner (attach()); before that, on a runner of the service's own.
class TransferService : public QObject
{
    Q_OBJECT
public:
    TransferService(ProjectStore* store, QObject* parent = nullptr);

    // How long an acknowledged block's record may wait in memory before it goes to the store.
    static constexpr int kRecordFlushMs = 1000;

    // Works through `link` from now on: blocks and 'K' frames go out on it, its dispatcher's
    // acknowledgements reach the transfers, its rate times them, and its runner runs them (and
    // ends them when the port is lost).
    void attach(Link& link);
    // The link attached, if any.
    Link* link() const;

    ProgramTransferJob::WriteBlock writeBlock;
    ProgramTransferJob::SendScreen sendScreen;
    // Language of the builders' messages.
    int language = 1;

    TransferStatus& status() { return m_status; }
    // Serial rate for time estimates; 0 when unknown.
    int baud = 0;

    // The blocks of one stored program, by its filetype. A refused program adds the blocks built
    // before the refusal (none for a text program) and says why in `error`.
    QByteArray streamFor(int programId, QString* error);
    // Sends one program (the tree's "发送", an editor's send). Null when there is nothing to send.
    ProgramTransferJob* sendProgram(int programId, QString* error = nullptr);
    // The same blocks with the key of the program they come from, for the record of what the
    // card holds.
    QByteArray streamFor(int programId, QString* error, QByteArray* source);
    // Sends a prepared stream, after the jobs handed to the runner before it. Null when it refused
    // to start (dialog mode: the screen could not be blanked).
    ProgramTransferJob* sendStream(QByteArray stream, ProgramTransferJob::Mode mode, int itemId);
    // Sends blocks bound for card `cardId`: every block the card acknowledges is recorded in the
    // store as what that slot holds now (with the key of the program it came from), and only then.
    ProgramTransferJob* sendStream(const OutgoingStream& stream, ProgramTransferJob::Mode mode, int itemId, int cardId);
    // Seconds the wire needs for `bytes` at the current rate (10 bits a byte), -1 when unknown.
    double wireSeconds(qint64 bytes) const;

    // The dispatcher's acknowledgements go to the running transfers. A card answers in order, so
    // the first acknowledgement for a slot after one of its blocks timed out is that block's late
    // answer: it is swallowed, never counted for a later block of the same slot. A late answer
    // that never comes stops being expected after as long again as the block's own limit, or
    // once the port is opened anew.
    void acknowledge(quint16 slot);
    // Late answers still expected for `slot`.
    int lateAcknowledgementsExpected(int slot);

    int ackTimeoutMs = 5000;
    int blankPauseMs = 1000;
    int finalPauseMs = 200;

signals:
    // A transfer began (in dialog mode: the screen went dark).
    void transferStarted(qv::ProgramTransferJob* job);
    void transferFinished(bool ok);
    // What the store records of card `cardId` changed: blocks it acknowledged are on record now.
    void blocksRecorded(int cardId);

private:
    ProjectStore* m_store;
    QPointer<Link> m_link;
    void expectLateAcknowledgement(int slot, int withinMs);
    void flushRecords();

    CardJobRunner* m_runner;

    TransferStatus m_status;
    QList<QPointer<ProgramTransferJob>> m_jobs;
    QHash<int, QList<QDeadlineTimer>> m_late;
    QTimer m_recordFlush;
};

} // namespace qv
