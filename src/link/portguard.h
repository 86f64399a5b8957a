#pragma once

#include "framecodec.h"
#include "lateanswers.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

namespace qv {

class PortLock;
class ReplyDispatcher;

// What stands between a port and its first frame. A serial port is taken under a lock, so no two
// quorvex processes ever talk on one line. Then, before the first frame, the line settles: what it
// already held (an answer to another process's frame, noise) is read and thrown away, and an
// answer another process gave up on (its word kept in the store) is waited out, because the card
// answers in order without sequence numbers and that answer would otherwise count for our frame.
// While the line settles, what arrives is thrown away and frames wait their turn.
class PortGuard : public QObject
{
    Q_OBJECT
public:
    explicit PortGuard(QObject* parent = nullptr);
    ~PortGuard() override;

    // Where words of late answers are read and written; null: nowhere.
    void setBook(std::unique_ptr<LateAnswerBook> book);
    LateAnswerBook* book() const { return m_book.get(); }

    // Before `port` opens: takes its lock when it is a serial device. False with the reason, in
    // `language`, when another process holds it.
    bool claim(const QString& port, int language, QString* error);
    // Whether the last claim was refused because another process holds the port.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // The claimed port is open: the line settles from now on, waiting out the book's words.
    void opened();
    // The line settles, waiting out `pending` (read at `nowMs` on their clock).
    void settle(const QList<LateAnswer>& pending, qint64 nowMs);
    // The port closed: the lock goes, waiting frames are dropped, nothing settles any more.
    void release();

    // The claimed port, as the words of late answers name it.
    QString identity() const { return m_identity; }
    bool isSettling() const { return m_settling; }
    // While the line settles: the bytes are thrown away (true). Otherwise false.
    bool swallow(const QByteArray& bytes, qint64 monotonicMs);
    // While the line settles: keeps a frame for later (false when that would pass kHeldLimit).
    bool hold(const QByteArray& frame);
    // The frames kept, in order; they leave the guard.
    QList<QByteArray> takeHeld();

    // The line is quiet once nothing came for kQuietMs; a line that never falls quiet stops being
    // drained after kDrainLimitMs (what follows goes to the receiver, which copes with noise).
    static constexpr int kQuietMs = 50;
    static constexpr int kDrainLimitMs = 1000;
    // Frames sent while the line settles: a few commands, never a flood.
    static constexpr qsizetype kHeldLimit = 256 * 1024;

signals:
    // Late answers may still come for `slotNumbers`; the first frame waits at most `ms` for them.
    void lateAnswerWait(const QList<int>& slotNumbers, int ms);
    // The line has settled: `discarded` bytes were thrown away, among them `lateAnswers` of the
    // answers waited for.
    void settled(qint64 discarded, int lateAnswers);

private:
    void acknowledged(quint16 slot);
    void finishIfDone();

    std::unique_ptr<LateAnswerBook> m_book;
    std::unique_ptr<PortLock> m_lock;
    QString m_identity;
    bool m_heldElsewhere = false;

    bool m_settling = false;
    bool m_drained = false;
    QElapsedTimer m_draining;
    QTimer m_quiet;
    QTimer m_lateLimit;
    QList<LateAnswer> m_pending;
    QList<int> m_answered; // slots of m_pending whose answer came
    qint64 m_discarded = 0;
    FrameReceiver m_receiver;
    ReplyDispatcher* m_replies;
    QList<QByteArray> m_held;
    qsizetype m_heldBytes = 0;
};

} // namespace qv
