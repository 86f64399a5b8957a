#pragma once

#include "support/clirunner.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <functional>

namespace qvtest {

// A field of /proc/PID/status in kB ("VmRSS", "VmHWM"); -1 when the process has gone.
inline qint64 StatusKb(qint64 pid, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

struct WatchedResult : CliResult
{
    qint64 peakKb = 0;             // the highest resident size seen while it ran
    bool stoppedForMemory = false; // killed on passing the limit
};

// Runs `program` while this process's event loop keeps running (peers in this process still
// answer), watching its resident memory. A process that passes `limitKb` is killed at once, so a
// fault that grows without end is reported instead of exhausting the machine.
inline WatchedResult runWatched(const QString& program, const QStringList& args, qint64 limitKb, int timeoutMs,
                                const std::function<void(QProcess&)>& prepare = {})
{
    WatchedResult r;
    QProcess p;
    if (prepare)
        prepare(p);
    p.start(program, args);
    const qint64 pid = p.waitForStarted() ? p.processId() : 0;
    if (pid == 0)
        return r;
    QDeadlineTimer deadline(timeoutMs);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        r.peakKb = std::max(r.peakKb, StatusKb(pid, "VmHWM"));
        if (r.peakKb > limitKb) {
            r.stoppedForMemory = true;
            break;
        }
        QTest::qWait(10);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        r.err = r.stoppedForMemory ? QStringLiteral("stopped at %1 MB resident").arg(r.peakKb / 1024)
                                   : QStringLiteral("did not finish");
        return r;
    }
    collectResult(p, &r);
    return r;
}

} // namespace qvtest
