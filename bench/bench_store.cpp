// Reading a large project the way the card tree is built: every card, then each card's programs.
#include "store/projectstore.h"

#include <QCoreApplication>
#include <QSqlDatabase>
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
        // Filling is not what is measured; one transaction keeps it quick.
        QSqlDatabase::database(QSqlDatabase::connectionNames().constLast()).transaction();
        for (int c = 0; c < cards; ++c) {
            qv::NewCard card;
            card.card = QStringLiteral("屏%1").arg(c);
            const int id = store->addCard(card);
            for (int p = 0; p < programsPerCard; ++p) {
                qv::ProgramRow row;
                row.name = QStringLiteral("节目");
                row.card = id;
                row.item = p;
                row.frame = 1;
                row.type = qv::TextProgram;
                row.content = QByteArray(400, 'x');
                store->insertProgram(row, qv::ProgramColumns::Text);
            }
        }
        QSqlDatabase::database(QSqlDatabase::connectionNames().constLast()).commit();
    }
};

void TreeRead(benchmark::State& state)
{
    static BigStore big(1000, 20);
    for (auto _ : state) {
        int nodes = 0;
        for (const qv::CardRow& card : big.store->cards()) {
            ++nodes;
            nodes += int(big.store->programsForTree(card.id).size());
        }
        if (nodes != 21000)
            state.SkipWithError("wrong node count");
        benchmark::DoNotOptimize(nodes);
    }
    state.SetLabel("1000 cards x 20 programs; target < 100 ms");
}
BENCHMARK(TreeRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
