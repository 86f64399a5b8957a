// quorvex-cli from its start to its exit, as a script meets it: --version and --help, commands
// that read the project, and one that lays out pages (which needs a GUI application and its
// fonts). Prints min / median of QV_BENCH_RUNS (20 unless set) runs beside the goal for a bare
// start: under 20 ms on a quiet machine.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kGoalMs = 20;

QString cli()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quorvex-cli");
}

// Min and median wall time of `runs` runs; -1 when a run failed.
std::pair<double, double> time(const QStringList& args, int runs)
{
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        p.start(cli(), args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "quorvex-cli %s: %s\n", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
            return {-1, -1};
        }
        ms << double(clock.nsecsElapsed()) / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return {ms.first(), ms[ms.size() / 2]};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool set = false;
    const int asked = qEnvironmentVariableIntValue("QV_BENCH_RUNS", &set);
    const int runs = set && asked > 0 ? asked : 20;
    QTemporaryDir dir;
    const QStringList store{QStringLiteral("--store"), dir.filePath(QStringLiteral("set.qvd"))};
    QProcess make;
    make.start(cli(), store + QStringList{QStringLiteral("card"), QStringLiteral("add"), QStringLiteral("--name"),
                                          QStringLiteral("A"), QStringLiteral("--width"), QStringLiteral("64"),
                                          QStringLiteral("--height"), QStringLiteral("16")});
    make.waitForFinished(30000);
    make.start(cli(), store + QStringList{QStringLiteral("program"), QStringLiteral("add-text"), QStringLiteral("--card"),
                                          QStringLiteral("1"), QStringLiteral("--text"), QStringLiteral("欢迎光临")});
    make.waitForFinished(30000);

    const struct
    {
        const char* what;
        QStringList args;
        bool bare;
    } cases[] = {
        {"--version", {QStringLiteral("--version")}, true},
        {"--help", {QStringLiteral("--help")}, true},
        {"card list", store + QStringList{QStringLiteral("card"), QStringLiteral("list")}, false},
        {"stream --program 1 (lays out with fonts)",
         store + QStringList{QStringLiteral("stream"), QStringLiteral("--program"), QStringLiteral("1")}, false},
    };
    bool ok = true;
    for (const auto& c : cases) {
        const auto [min, median] = time(c.args, runs);
        ok = ok && min >= 0;
        std::printf("quorvex-cli %s: %.1f / %.1f ms min / median of %d runs%s\n", c.what, min, median, runs,
                    c.bare ? qPrintable(QStringLiteral(" (goal below %1 ms on a quiet machine)").arg(kGoalMs)) : "");
    }
    return ok ? 0 : 1;
}
