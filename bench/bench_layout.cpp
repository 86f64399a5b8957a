// Page layout of tables inside tables: the cost of each further level of nesting, which sets how
// deep a document may nest its tables before it is refused.
#include "editors/documentformat.h"
#include "editors/pagelayout.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <benchmark/benchmark.h>

namespace {

// `depth` tables one inside the other. Each level has `columns` cells: a line of text in each and
// the next table in the first; `depth` 0 is the text alone.
void nest(QTextDocument* doc, int depth, int columns)
{
    qv::ApplyEditorDefaults(doc);
    QTextCursor c(doc);
    QTextTableFormat format;
    format.setBorder(1);
    format.setCellPadding(0);
    format.setCellSpacing(0);
    for (int level = 0; level < depth; ++level) {
        QTextTable* table = c.insertTable(1, columns, format);
        for (int k = 1; k < columns; ++k)
            table->cellAt(0, k).firstCursorPosition().insertText(QStringLiteral("第%1层").arg(level));
        c = table->cellAt(0, 0).firstCursorPosition();
        c.insertText(QStringLiteral("层%1").arg(level));
        c.insertBlock();
    }
    c.insertText(QStringLiteral("最里面"));
}

void NestedTables(benchmark::State& state)
{
    QTextDocument doc;
    nest(&doc, int(state.range(0)), int(state.range(1)));
    const qv::PageSettings card{256, 64};
    int pages = 0;
    for (auto _ : state)
        pages = qv::CountPages(doc, card);
    state.counters["pages"] = pages;
}
// depth, cells per level
BENCHMARK(NestedTables)
    ->ArgsProduct({{1, 4, 6, 8, 9, 10, 11, 12}, {1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
