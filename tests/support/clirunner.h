#pragma once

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

// Runs the real quorvex-cli (path from $QUORVEX_CLI) and collects what it printed. `setup` may
// prepare the process before it starts (working folder, limits of the child).
inline CliResult runCli(const QStringList& args, int timeoutMs = 60000,
                        const std::function<void(QProcess&)>& setup = {})
{
    QProcess p;
    if (setup)
        setup(p);
    p.start(qEnvironmentVariable("QUORVEX_CLI"), args);
    CliResult r;
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("quorvex-cli did not finish");
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace qvtest
