// Encoding speed: bit planes per megapixel, whole page-program streams compared with the time the
// same stream needs on the wire at 115200 baud, and text programs counted (as the card tree does on
// every rebuild) and drawn (as the preview does).
#include "editors/documentformat.h"
#include "editors/pagelayout.h"
#include "encode/cardtext.h"
#include "encode/dotmatrix.h"
#include "encode/programstream.h"
#include "encode/textscreens.h"
#include "store/projectstore.h"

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
        // A sender's whole work: read the program and its card once, then build.
        QByteArray stream;
        qv::StoredProgram program;
        qv::ReadStoredProgram(*store, id, &program);
        const auto result = qv::BuildPageStream(program.row, program.card, &stream);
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

// A stored text program of `chars` characters, half Chinese, half ASCII, in paragraphs of 40.
qv::ProgramRow textProgram(int chars)
{
    QString text;
    for (int i = 0; i < chars; ++i) {
        if (i > 0 && i % 40 == 0)
            text += u'\n';
        text += i % 2 ? QChar(u'A' + i % 26) : QChar(0x4E00 + i % 500);
    }
    QTextDocument doc(text);
    qv::ApplyEditorDefaults(&doc);
    qv::ProgramRow row;
    row.type = qv::TextProgram;
    row.filetype = qv::TextFile;
    row.font = '0';
    row.content = qv::SaveDocument(doc);
    return row;
}

// The card tree's count for one text program: read the document, encode, count cells.
void TextScreenCount(benchmark::State& state)
{
    const qv::ProgramRow row = textProgram(int(state.range(0)));
    int screens = 0;
    for (auto _ : state)
        screens = qv::CountTextProgramScreens(row, 64, 16);
    state.counters["screens"] = screens;
}
BENCHMARK(TextScreenCount)->Arg(20)->Arg(200)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Every screen of a full block of text, as the preview and the virtual card draw it.
void TextScreenRender(benchmark::State& state)
{
    QByteArray text;
    QString missing;
    for (int i = 0; text.size() < qv::kMaxTextBytes; ++i)
        text += qv::EncodeCardText(i % 2 ? QString(QChar(u'A' + i % 26)) : QString(QChar(0x4E00 + i % 500)), &missing);
    text.truncate(qv::kMaxTextBytes - 1);
    int screens = 0;
    for (auto _ : state)
        screens = int(qv::RenderCardText(text, int(state.range(0)), int(state.range(1)), '0', qv::kLedRed).size());
    state.counters["screens"] = screens;
    state.counters["screens/s"] =
        benchmark::Counter(double(screens) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TextScreenRender)->Args({64, 16})->Args({256, 64})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
