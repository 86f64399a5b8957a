/*
 * A base for jobs run against a card over a link, and a runner that starts such jobs one at a
 * time. start sets the job running and calls begin. The job then uses await and answered for a
 * reply deadline and pause for a delayed continuation. finish ends it once, stopping both timers
 * and emitting finished. CardJobRunner queues jobs while another runs, others wait or the link
 * settles. It starts the next one from the event loop after the current job finishes or is
 * destroyed, and a lost port ends the current job and every queued one.
 */
#include "cardjob.h"

#include "link.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcJobs, "qv.link.jobs", QtWarningMsg)

namespace qv {

CardJob::CardJob(QObject* parent) : QObject(parent)
{
    // A coarse timer may fire up to 5 % early; the card gets every millisecond it was promised.
    m_limit.setSingleShot(true);
    m_limit.setTimerType(Qt::PreciseTimer);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        if (isRunning())
            timedOut();
    });
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, [this] {
        // The continuation is taken out before it runs, so a call to pause inside it sets a new
        // continuation that is not then wiped.
        std::function<void()> then = std::move(m_afterPause);
        m_afterPause = nullptr;
        if (isRunning() && then)
            then();
    });
}

bool CardJob::start()
{
    if (isRunning())
        return false;
    // The job is Running before begin runs, so begin may call finish at once. In that case
    // isRunning is false at 976 and started is not emitted.
    m_state = State::Running;
    m_ok = false;
    m_text.clear();
    if (!begin()) {
        // A refusal leaves the reason from refuse in m_text and lets the job be started again.
        m_state = State::Idle;
        qCDebug(lcJobs) << metaObject()->className() << "refused:" << m_text;
        return false;
    }
    if (isRunning())
        emit started();
    return true;
}

void CardJob::cancel()
{
    if (isRunning())
        cancelled();
}

void CardJob::portLost()
{
    // A job still waiting in a queue is Idle and ends unstarted; a finished job ignores the loss.
    if (isRunning())
        lostPort();
    else if (m_state == State::Idle)
        endUnstarted(QStringLiteral("the port was lost before it was this job's turn"));
}

void CardJob::timedOut()
{
    finish(false, QStringLiteral("no reply within %1 ms").arg(m_limit.interval()));
}

void CardJob::lostPort()
{
    finish(false, QStringLiteral("the port was lost"));
}

void CardJob::cancelled()
{
    finish(false, QStringLiteral("cancelled"));
}

bool CardJob::refuse(const QString& why)
{
    m_text = why;
    // Returns false, so begin can end with return refuse(...).
    return false;
}

void CardJob::await(int limitMs)
{
    m_limit.start(limitMs);
}

void CardJob::answered()
{
    m_limit.stop();
}

void CardJob::pause(int ms, std::function<void()> then)
{
    m_afterPause = std::move(then);
    // A second pause replaces the earlier continuation.
    m_pause.start(ms);
}

void CardJob::cutPauseShort()
{
    if (!m_pause.isActive())
        return;
    m_pause.stop();
    std::function<void()> then = std::move(m_afterPause);
    m_afterPause = nullptr;
    if (then)
        then();
}

void CardJob::reportProgress(int done, int total, qint64 bytesDone)
{
    // The percentage rounds down: 3 of 8 gives 37. A total of 0 gives 0.
    emit progress(done, total, bytesDone, total > 0 ? (done * 100) / total : 0);
}

void CardJob::finish(bool ok, const QString& text)
{
    // Any later finish, timeout or cancel is ignored once the job has ended.
    if (!isRunning())
        return;
    m_limit.stop();
    m_pause.stop();
    m_afterPause = nullptr;
    m_state = State::Finished;
    m_ok = ok;
    m_text = text;
    qCDebug(lcJobs) << metaObject()->className() << (ok ? "ended well:" : "failed:") << text;
    emit finished(ok, text);
}

void CardJob::endUnstarted(const QString& text)
{
    m_state = State::Finished;
    m_ok = false;
    m_text = text;
    endedUnstarted();
    qCDebug(lcJobs) << metaObject()->className() << "ended without starting:" << text;
    emit finished(false, text);
}

// ---- CardJobRunner

CardJobRunner::CardJobRunner(Link* link, QObject* parent) : QObject(parent), m_link(link)
{
    if (!link)
        return;
    connect(link, &Link::portFailed, this, &CardJobRunner::portLost);
    // Jobs handed in while the line settled start once it has.
    connect(link, &Link::lineSettled, this, &CardJobRunner::scheduleNext);
}

void CardJobRunner::follow(CardJob* job)
{
    // UniqueConnection keeps a job that is run again from being connected twice.
    connect(job, &CardJob::finished, this, &CardJobRunner::jobFinished, Qt::UniqueConnection);
    connect(job, &QObject::destroyed, this, &CardJobRunner::jobDestroyed, Qt::UniqueConnection);
}

bool CardJobRunner::run(CardJob* job)
{
    if (!job || job->isRunning() || m_queue.contains(job))
        return false;
    follow(job);
    // Queuing whenever anything is ahead keeps the jobs in order of hand-in.
    if (m_current || !m_queue.isEmpty() || (m_link && m_link->isSettling())) {
        m_queue.append(job);
        return true;
    }
    m_current = job;
    m_currentObject = job;
    if (job->start())
        return true;
    m_current = nullptr;
    m_currentObject = nullptr;
    return false;
}

void CardJobRunner::jobFinished()
{
    currentEnded(sender());
}

void CardJobRunner::jobDestroyed(QObject* job)
{
    currentEnded(job);
}

void CardJobRunner::currentEnded(QObject* job)
{
    // Ends of jobs other than the current one are ignored.
    if (job != m_currentObject)
        return;
    m_current = nullptr;
    m_currentObject = nullptr;
    // From the event loop: whoever else hears of the end acts on it before the next job begins.
    scheduleNext();
}

void CardJobRunner::scheduleNext()
{
    if (!m_queue.isEmpty() && !m_nextScheduled) {
        m_nextScheduled = true;
        // A zero-delay single shot runs startNext from the event loop. The flag keeps several ends
        // from scheduling it twice.
        QTimer::singleShot(0, this, &CardJobRunner::startNext);
    }
}

void CardJobRunner::startNext()
{
    m_nextScheduled = false;
    // Settling stops the start here; lineSettled calls scheduleNext again.
    if (m_link && m_link->isSettling())
        return;
    while (!m_current && !m_queue.isEmpty()) {
        CardJob* job = m_queue.takeFirst();
        // A queued job destroyed while waiting leaves a null pointer.
        if (!job)
            continue;
        m_current = job;
        m_currentObject = job;
        // One started by hand meanwhile is waited for like any other.
        if (job->isRunning() || job->start())
            return;
        m_current = nullptr;
        m_currentObject = nullptr;
        // Its turn came and it could not begin: it still reports an end to whoever waits for it.
        job->endUnstarted(job->text());
    }
}

void CardJobRunner::portLost()
{
    // The queue is emptied before anyone is told. The scheduleNext that a finishing job triggers
    // then finds nothing to start.
    const QList<QPointer<CardJob>> waiting = m_queue;
    m_queue.clear();
    if (m_current)
        m_current->portLost();
    for (const QPointer<CardJob>& job : waiting)
        if (job)
            job->portLost();
}

} // namespace qv
