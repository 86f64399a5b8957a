// Reading a large project the way the card tree is built: the cards, every card's programs and
// what the cards hold, each in one read.
#include "store/projectstore.h"
#include "support/bigproject.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct BigStore
{
    QTemporaryDir dir;
    std::unique_ptr<qv::ProjectStore> store;

    BigStore(int cards, int programsPerCard)
    {
        store = qv::ProjectStore::Open(dir.filePath(QStringLiteral("set.qvd")), nullptr);
        if (!qvtest::FillBigProject(*store, {cards, programsPerCard, 10}))
            store.reset();
    }
};

void TreeRead(benchmark::State& state)
{
    static BigStore big(1000, 20);
    if (!big.store) {
        state.SkipWithError("store not made");
        return;
    }
    for (auto _ : state) {
        int nodes = int(big.store->cards().size());
        for (const QList<qv::ProgramBrief>& programs : big.store->programsForTree())
            nodes += int(programs.size());
        const int cardsSentTo = int(big.store->sentBlocks().size());
        if (nodes != 21000 || cardsSentTo != 100)
            state.SkipWithError("wrong node count");
        benchmark::DoNotOptimize(nodes);
    }
    state.SetLabel("1000 cards x 20 programs, real documents; goal < 100 ms");
}
BENCHMARK(TreeRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Documents are laid out with fonts, as the editors save them.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
