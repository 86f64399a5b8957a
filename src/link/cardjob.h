#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

namespace qv {

class Link;

// One conversation with the card: the frames it sends, the reply it awaits within its time limit,
// its progress, and how it ended. Driven by reply signals and timers on the event loop, never by
// polling, so a reply moves it on at once.
//
// A kind of job sends its first frames in begin(), arms the time limit with await() for each reply
// it waits for and calls answered() when the reply came, waits with pause(), and ends with
// finish(). begin() never ends the job itself: a failure it meets is reported from the event loop,
// so whoever started the job can still connect to it. On a link, jobs go through the link's runner
// (Link::jobs()), which runs them one at a time.
class CardJob : public QObject
{
    Q_OBJECT
public:
    explicit CardJob(QObject* parent = nullptr);

    // Begins now. False when the job refuses (text() says why): nothing was sent and it will not
    // report finished.
    bool start();
    // Gives up now; the job ends the way its kind ends on a failure.
    void cancel();
    // The port is gone and no reply can come any more: a running job ends now (how, its kind
    // decides); one that has not started yet ends without starting.
    void portLost();

    bool isRunning() const { return m_state == State::Running; }
    bool isFinished() const { return m_state == State::Finished; }
    // After the end: whether it went well, and what it said about it.
    bool succeeded() const { return m_ok; }
    QString text() const { return m_text; }
    // Whether the time limit of an awaited reply runs now, and how long that limit is.
    bool isAwaiting() const { return m_limit.isActive(); }
    int limitMs() const { return m_limit.interval(); }

signals:
    void started();
    // `done` of `total` steps (blocks, attempts), the bytes written so far, percent of the steps.
    void progress(int done, int total, qint64 bytesDone, int percent);
    // The end, reported once: whether it went well, and a short account in the words of the
    // command line and the log (a dialog words its own message from the job's outcome).
    void finished(bool ok, const QString& text);

protected:
    // Sends the first frames or arms the first pause. False (through refuse()) when the job cannot
    // start at all.
    virtual bool begin() = 0;
    // The time limit passed without the awaited reply. Ends the job unless a kind says otherwise.
    virtual void timedOut();
    // A running job's port is gone. Ends the job unless a kind says otherwise.
    virtual void lostPort();
    // cancel() on a running job. Ends the job unless a kind says otherwise.
    virtual void cancelled();
    // The job ends without having started: its port was lost while it waited for its turn, or it
    // refused when its turn came. Runs before finished is reported.
    virtual void endedUnstarted() {}

    // For begin(): says why the job cannot start; returns false.
    bool refuse(const QString& why);
    // Waits at most `limitMs` for a reply; timedOut() when it does not come.
    void await(int limitMs);
    // The awaited reply came: the time limit stops.
    void answered();
    // Waits `ms`, then goes on with `then`. One pause at a time.
    void pause(int ms, std::function<void()> then);
    bool isPausing() const { return m_pause.isActive(); }
    // Ends the running pause now and goes on as if it had run out.
    void cutPauseShort();
    void reportProgress(int done, int total, qint64 bytesDone = 0);
    // Stops the time limit and any pause, and reports the end.
    void finish(bool ok, const QString& text = QString());

private:
    friend class CardJobRunner;
    enum class State { Idle, Running, Finished };
    void endUnstarted(const QString& text);

    State m_state = State::Idle;
    bool m_ok = false;
    QString m_text;
    QTimer m_limit;
    QTimer m_pause;
    std::function<void()> m_afterPause;
};

// Runs the jobs of one link one at a time, in the order they were handed in: the next starts when
// the one before has finished, and none while the link's line settles after opening. When the port is lost the running job ends at once, and the queued
// ones end without starting, each with finished(false, …): nobody is left waiting for a port that
// is gone, and nothing queued for the old port goes out on one opened later.
class CardJobRunner : public QObject
{
    Q_OBJECT
public:
    // Follows the port failures of `link` (none when it is null).
    explicit CardJobRunner(Link* link, QObject* parent = nullptr);

    // Starts `job` now when nothing runs, otherwise after the jobs handed in before it. False when
    // it refused to start now, or runs already; it is not kept then. Connect to the job first. The runner does not
    // own jobs: one deleted while it waits is passed over.
    bool run(CardJob* job);
    CardJob* current() const { return m_current; }
    int queued() const { return int(m_queue.size()); }
    bool isIdle() const { return !m_current && m_queue.isEmpty(); }
    // Ends the running job now, and every queued one without starting it.
    void portLost();

private:
    void startNext();
    void scheduleNext();
    void jobFinished();
    void jobDestroyed(QObject* job);
    void currentEnded(QObject* job);
    void follow(CardJob* job);

    QPointer<Link> m_link;
    QPointer<CardJob> m_current;
    QObject* m_currentObject = nullptr; // for its destroyed signal, which comes after the job part is gone
    QList<QPointer<CardJob>> m_queue;
    bool m_nextScheduled = false;
};

} // namespace qv
