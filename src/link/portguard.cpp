/*
 * Keeps a port from being talked on until its line has settled. claim takes a lock on a serial
 * device and refuses only when another process is known to hold it. opened, or settle directly,
 * starts settling. From then on, swallow throws away every chunk that arrives, restarts the quiet
 * timer, and feeds the chunk to a private receiver and dispatcher only while late answers are
 * pending. acknowledged counts those answers. finishIfDone ends settling once the line is drained
 * and either every answer came or the late limit ran out; it then removes the book's words and
 * emits settled. The link then writes the frames kept by hold. release undoes all of this when the
 * port closes.
 */
#include "portguard.h"

#include "portlock.h"
#include "ports.h"
#include "replydispatcher.h"

#include "store/uitext.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGuard, "qv.link.guard", QtWarningMsg)

namespace qv {

PortGuard::PortGuard(QObject* parent) : QObject(parent), m_replies(new ReplyDispatcher(this))
{
    m_quiet.setSingleShot(true);
    // After kQuietMs with no bytes, the line counts as drained.
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        m_drained = true;
        finishIfDone();
    });
    m_lateLimit.setSingleShot(true);
    m_lateLimit.setTimerType(Qt::PreciseTimer);
    // Once this timer has fired it is inactive, so finishIfDone no longer waits for the missing
    // answers.
    connect(&m_lateLimit, &QTimer::timeout, this, &PortGuard::finishIfDone);
    connect(m_replies, &ReplyDispatcher::acknowledged, this, &PortGuard::acknowledged);
}

PortGuard::~PortGuard() = default;

void PortGuard::setBook(std::unique_ptr<LateAnswerBook> book)
{
    m_book = std::move(book);
}

bool PortGuard::claim(const QString& port, int language, QString* error)
{
    release();
    m_heldElsewhere = false;
    m_identity = PortIdentity(port);
    // Virtual and TCP ports are not locked.
    if (IsVirtualPort(port) || IsTcpPort(port))
        return true;
    PortLock::Result result = PortLock::Result::NotLockable;
    qint64 holder = 0;
    m_lock = PortLock::Take(port, &result, &holder);
    // Both Locked and NotLockable let the open go ahead; only a port with a known holder is
    // refused.
    if (result != PortLock::Result::Held)
        return true;
    m_heldElsewhere = true;
    qCDebug(lcGuard) << port << "is held by process" << holder;
    if (error)
        *error = holder > 0 ? UiText("port.inUseBy", language).arg(holder) : UiText("port.inUse", language);
    return false;
}

void PortGuard::opened()
{
    // With no book, settling only drains the line.
    if (m_book)
        settle(m_book->pending(m_identity), m_book->now());
    else
        settle({}, 0);
}

void PortGuard::settle(const QList<LateAnswer>& pending, qint64 now)
{
    m_settling = true;
    m_drained = false;
    m_discarded = 0;
    m_answered.clear();
    // A fresh receiver keeps bytes left from an earlier settle from joining new frames.
    m_receiver = FrameReceiver();
    m_pending.clear();
    // Answers already over at `now` are not waited for.
    for (const LateAnswer& a : pending)
        if (LateAnswerRemainingMs(a, now) > 0)
            m_pending << a;
    m_draining.start();
    m_quiet.start(kQuietMs);
    if (m_pending.isEmpty())
        return;
    int longest = 0;
    QList<int> slotNumbers;
    for (const LateAnswer& a : std::as_const(m_pending)) {
        longest = qMax(longest, LateAnswerRemainingMs(a, now));
        slotNumbers << a.slot;
    }
    // With remaining times of 3000 and 8000 ms, the limit is 8000 ms.
    m_lateLimit.start(longest);
    qCDebug(lcGuard) << m_identity << "waits up to" << longest << "ms for late answers to slotNumbers" << slotNumbers;
    emit lateAnswerWait(slotNumbers, longest);
}

void PortGuard::release()
{
    m_lock.reset();
    m_settling = false;
    m_quiet.stop();
    m_lateLimit.stop();
    m_pending.clear();
    m_held.clear();
    m_heldBytes = 0;
}

bool PortGuard::swallow(const QByteArray& bytes, qint64 monotonicMs)
{
    if (!m_settling)
        return false;
    m_discarded += bytes.size();
    if (!m_pending.isEmpty()) {
        // Only to recognise the answers waited for; nothing else of them is used.
        m_receiver.Arrived(monotonicMs);
        m_receiver.feed(bytes, [this](const QByteArray& frame, qsizetype) { m_replies->DispatchReply(frame); });
    }
    if (!m_drained) {
        // For example, at 700 ms into draining the quiet timer restarts at 50 ms, at 980 ms it
        // restarts at 20 ms, and from 1000 ms on the line counts as drained.
        const qint64 left = kDrainLimitMs - m_draining.elapsed();
        if (left > 0) {
            m_quiet.start(int(qMin<qint64>(kQuietMs, left)));
        } else {
            m_quiet.stop();
            m_drained = true;
        }
    }
    // A late answer can end the wait, and a long drain can end here: the rest of the chunk was
    // thrown away with it all the same.
    finishIfDone();
    return true;
}

void PortGuard::acknowledged(quint16 slot)
{
    // A repeated answer for a slot already counted is not counted again, and an answer for a slot
    // not waited for is ignored.
    for (const LateAnswer& a : std::as_const(m_pending))
        if (a.slot == slot && !m_answered.contains(a.slot)) {
            m_answered << a.slot;
            return;
        }
}

bool PortGuard::hold(const QByteArray& frame)
{
    // A refused frame makes the link's put return false.
    if (m_heldBytes + frame.size() > kHeldLimit)
        return false;
    m_held << frame;
    m_heldBytes += frame.size();
    return true;
}

QList<QByteArray> PortGuard::takeHeld()
{
    m_heldBytes = 0;
    return std::exchange(m_held, {});
}

void PortGuard::finishIfDone()
{
    if (!m_settling || !m_drained)
        return;
    const bool allAnswered = m_answered.size() >= m_pending.size();
    // With nothing pending, 0 >= 0 holds, so settling ends as soon as the line is drained.
    if (!allAnswered && m_lateLimit.isActive())
        return;
    m_settling = false;
    m_lateLimit.stop();
    // The words go whether their answers came or the limit ran out.
    if (m_book && !m_pending.isEmpty())
        m_book->waitedOut(m_pending);
    m_pending.clear();
    const int answered = int(m_answered.size());
    emit settled(m_discarded, answered);
}

} // namespace qv
