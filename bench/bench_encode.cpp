// Encoding speed: bit planes per megapixel, and whole page-program streams compared with the time
// the same stream needs on the wire at 115200 baud.
#include "app/projectstore.h"
#include "editors/documentformat.h"
#include "editors/pagelayout.h"
#include "encode/dotmatrix.h"
#include "encode/programstream.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

void BitmapToDotsSpeed(benchmark::State& state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    QImage page(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = rng.generate();
    }
    QByteArray out;
    for (auto _ : state) {
        qv::BitmapToDots(page, w, h, 30, state.range(2) != 0, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MPixel/s"] =
        benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
// width, height, two colours
BENCHMARK(BitmapToDotsSpeed)
    ->Args({64, 16, 0})
    ->Args({256, 64, 0})
    ->Args({1024, 64, 0})
    ->Args({256, 64, 1})
    ->Args({1024, 64, 1})
    ->Unit(benchmark::kMicrosecond);

// A rich-text program that lays out into 200 pages on a card of the given size.
QByteArray longDocument(int width, int height)
{
    QTextDocument doc;
    qv::ApplyEditorDefaults(&doc);
    QTextCursor c(&doc);
    const int linesPerPage = std::max(1, height / 16); // 16-LED lines at a 16-row pitch
    const int charsPerLine = std::max(1, width / 16);
    const QString line = QString(charsPerLine, QChar(0x4E2D));
    for (int i = 0; i < 200 * linesPerPage; ++i) {
        if (i)
            c.insertBlock();
        c.insertText(line);
    }
    return qv::SaveDocument(doc);
}

void PageStream200(benchmark::State& state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    QTemporaryDir dir;
    auto store = qv::ProjectStore::Open(dir.filePath(QStringLiteral("set.qvd")), nullptr);
    qv::NewCard card;
    card.card = QStringLiteral("bench");
    card.width = w;
    card.height = h;
    const int cardId = store->addCard(card);
    qv::ProgramRow row;
    row.name = QStringLiteral("RTF");
    row.card = cardId;
    row.type = qv::RichTextProgram;
    row.filetype = qv::PagesFile;
    row.threshold = 30;
    row.valign = 1;
    row.content = longDocument(w, h);
    const int id = store->insertProgram(row, qv::ProgramColumns::RichText);
    int pages = 0;
    qint64 bytesOnWire = 0;
    for (auto _ : state) {
        QByteArray stream;
        const auto result = qv::BuildPageStream(*store, id, &stream);
        pages = int(result.blocks.size());
        bytesOnWire = 0;
        for (const auto& b : result.blocks)
            bytesOnWire += b.frameLength;
    }
    const double wireSeconds = double(bytesOnWire) * 10 / 115200; // 8N1: ten bits a byte
    state.counters["pages"] = pages;
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["wire_s"] = wireSeconds;
    state.counters["build_vs_wire"] =
        benchmark::Counter(wireSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PageStream200)
    ->Args({64, 16})
    ->Args({128, 32})
    ->Args({256, 64})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
