#pragma once

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <functional>

namespace qvtest {

struct CliResult
{
    int status = -1;
    QString out;
    QString err;
};

// The exit status (-1 for a crash) and what a finished process printed.
inline void collectResult(QProcess& p, CliResult* r)
{
    r->status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r->out = QString::fromUtf8(p.readAllStandardOutput());
    r->err = QString::fromUtf8(p.readAllStandardError());
}

// Runs `program` in a process of its own and collects what it printed. `prepare` sets up the
// process (environment, working folder) before it starts.
inline CliResult runProgram(const QString& program, const QStringList& args, int timeoutMs = 60000,
                            const std::function<void(QProcess&)>& prepare = {})
{
    QProcess p;
    if (prepare)
        prepare(p);
    p.start(program, args);
    CliResult r;
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QFileInfo(program).fileName() + QStringLiteral(" did not finish");
        return r;
    }
    collectResult(p, &r);
    return r;
}

// Runs the real quorvex-cli (path from $QUORVEX_CLI) and collects what it printed. `setup` may
// prepare the process before it starts (working folder, limits of the child).
inline CliResult runCli(const QStringList& args, int timeoutMs = 60000,
                        const std::function<void(QProcess&)>& setup = {})
{
    return runProgram(qEnvironmentVariable("QUORVEX_CLI"), args, timeoutMs, setup);
}

// Runs the real quorvex-cli while this process's event loop keeps turning, so that a pseudo-terminal
// peer of the test goes on answering; `input` goes to its standard input, which is then closed.
inline CliResult runCliLive(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 30000)
{
    QProcess p;
    p.start(qEnvironmentVariable("QUORVEX_CLI"), args);
    CliResult r;
    if (!p.waitForStarted())
        return r;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    QDeadlineTimer deadline(timeoutMs);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("quorvex-cli did not finish");
        return r;
    }
    collectResult(p, &r);
    return r;
}

} // namespace qvtest
