// Start-up of a large project as the operator meets it: a process starts, opens the store, builds
// the main window with its dialogs and services, fills the card tree and paints the window once.
//
// Each start is a process of its own (this executable with --shown-child STORE, which takes the
// steps quorvex's main takes); the time runs from starting the process to the line it prints once
// the window has been painted, so loading the libraries and the application object count too.
// Beside it: the peak resident memory of that process, and the store read the tree is built from.
//
// QUORVEX_BENCH_STORES names a folder that keeps the generated stores between runs (the 10 000
// card store takes a while to make); QUORVEX_BENCH_RUNS sets the starts per size.
#include "app/appservices.h"
#include "app/mainform.h"
#include "store/projectstore.h"
#include "support/bigproject.h"
#include "ui/uifonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kProgramsPerCard = 20;
constexpr double kStartGoalMs = 1000;
constexpr double kReadGoalMs = 100;
constexpr double kMemoryGoalMb = 150;

qint64 peakResidentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The child: what quorvex's main does up to the first painted window, then one line and out.
int runChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    qv::InstallApplicationFonts();
    auto store = qv::ProjectStore::Open(QString::fromLocal8Bit(argv[2]), nullptr, QLocale::system(),
                                        qv::StoreFile::Check::InBackground);
    if (!store)
        return 2;
    qv::MainWindow window(store.get());
    new qv::AppServices(window);
    window.show();
    QApplication::processEvents();
    window.repaint();
    std::printf("shown %d %lld\n", int(window.cardTree->topLevelItemCount()), peakResidentKb());
    std::fflush(stdout);
    // Tearing down a large tree is not start-up.
    std::_Exit(0);
}

QString storeFor(const QString& folder, int cards)
{
    const QString path = QDir(folder).filePath(QStringLiteral("startup-%1x%2.qvd").arg(cards).arg(kProgramsPerCard));
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".new");
    QFile::remove(partial);
    {
        auto store = qv::ProjectStore::Open(partial, nullptr);
        if (!store || !qvtest::FillBigProject(*store, {cards, kProgramsPerCard, 10}))
            return {};
    }
    return QFile::rename(partial, path) ? path : QString();
}

struct Figures
{
    double min = 0;
    double median = 0;
};

Figures figuresOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? Figures{} : Figures{v.front(), v[v.size() / 2]};
}

// What the card tree reads before it shows anything: the cards, their programs, what they hold.
int readTreeRows(qv::ProjectStore& store)
{
    int rows = int(store.cards().size());
    for (const QList<qv::ProgramBrief>& programs : store.programsForTree())
        rows += int(programs.size());
    for (const QList<qv::SentBlock>& held : store.sentBlocks())
        rows += int(held.size());
    return rows;
}

void benchStoreRead(const QString& path, int runs)
{
    auto store = qv::ProjectStore::Open(path, nullptr);
    std::vector<double> ms;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        rows = readTreeRows(*store);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const Figures f = figuresOf(ms);
    std::printf("store read for the tree, 1000 cards x %d programs (%d rows): min %.1f / median %.1f ms "
                "(goal < %.0f ms)\n",
                kProgramsPerCard, rows, f.min, f.median, kReadGoalMs);
}

bool benchStart(const QString& self, const QString& path, int cards, int runs)
{
    std::vector<double> ms;
    qint64 peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start(self, {QStringLiteral("--shown-child"), path});
        QByteArray line;
        while (!line.contains('\n') && child.waitForReadyRead(120000))
            line += child.readAll();
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        child.waitForFinished(120000);
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() != 3 || words[0] != "shown" || words[1].toInt() != cards) {
            std::printf("start-up with %d cards failed: \"%s\"\n", cards, line.trimmed().constData());
            return false;
        }
        ms.push_back(elapsed);
        peakKb = std::max(peakKb, words[2].toLongLong());
    }
    const Figures f = figuresOf(ms);
    std::printf("start-up to the first shown window, %d cards x %d programs, real text documents (%d starts): "
                "min %.0f / median %.0f ms (goal < %.0f ms); peak memory %.0f MB (goal < %.0f MB)\n",
                cards, kProgramsPerCard, runs, f.min, f.median, kStartGoalMs, double(peakKb) / 1024, kMemoryGoalMb);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--shown-child") == 0)
        return runChild(argc, argv);

    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = qEnvironmentVariableIsEmpty("QUORVEX_BENCH_STORES")
                               ? temporary.path()
                               : qEnvironmentVariable("QUORVEX_BENCH_STORES");
    QDir().mkpath(folder);
    const int runs = qEnvironmentVariableIntValue("QUORVEX_BENCH_RUNS");
    bool ok = true;
    for (const int cards : {1000, 10000}) {
        const QString path = storeFor(folder, cards);
        if (path.isEmpty()) {
            std::printf("could not make the store of %d cards in %s\n", cards, qPrintable(folder));
            return 1;
        }
        if (cards == 1000)
            benchStoreRead(path, 20);
        ok = benchStart(QCoreApplication::applicationFilePath(), path, cards,
                        runs > 0       ? runs
                        : cards > 1000 ? 3
                                       : 5) &&
             ok;
    }
    return ok ? 0 : 1;
}
