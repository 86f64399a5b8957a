// Start-up with a large project: open the store, create the main window with all its dialogs,
// show it (language applied, tree built) until it has been painted once.
#include "app/mainform.h"
#include "store/projectstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kCards = 1000;
constexpr int kProgramsPerCard = 20;

// 1000 cards of 20 programs; every fourth program a three-page rich-text one, so the tree also
// carries page nodes.
QString makeBigStore(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("set.qvd"));
    auto store = qv::ProjectStore::Open(path, nullptr);
    QSqlDatabase::database(QSqlDatabase::connectionNames().constLast()).transaction();
    for (int c = 0; c < kCards; ++c) {
        qv::NewCard card;
        card.card = QStringLiteral("屏%1").arg(c);
        const int id = store->addCard(card);
        int slot = 1;
        for (int p = 0; p < kProgramsPerCard; ++p) {
            const bool rich = p % 4 == 3;
            qv::ProgramRow row;
            row.name = rich ? QStringLiteral("图文%1").arg(p) : QStringLiteral("文本节目%1").arg(p);
            row.card = id;
            row.item = slot;
            row.frame = rich ? 3 : 1;
            row.type = rich ? qv::RichTextProgram : qv::TextProgram;
            row.filetype = rich ? qv::PagesFile : qv::TextFile;
            row.content = QByteArray(400, 'x');
            store->insertProgram(row, rich ? qv::ProgramColumns::RichText : qv::ProgramColumns::Text);
            slot += row.frame;
        }
    }
    QSqlDatabase::database(QSqlDatabase::connectionNames().constLast()).commit();
    return path;
}

void StartupWindowShown(benchmark::State& state)
{
    static QTemporaryDir dir;
    static const QString path = makeBigStore(dir);
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto store = qv::ProjectStore::Open(path, nullptr);
        auto window = std::make_unique<qv::TMainForm>(store.get());
        window->show();
        QApplication::processEvents();
        window->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        if (window->mtree->topLevelItemCount() != kCards)
            state.SkipWithError("tree incomplete");
        state.PauseTiming();
        window.reset();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worstMs;
    std::printf("start-up with %d cards x %d programs: worst %.0f ms (target 1500 ms)\n", kCards, kProgramsPerCard,
                worstMs);
}

BENCHMARK(StartupWindowShown)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
