// Encoding speed. First the figures with goals, min / median beside the goal: bit planes in pixels
// a second (one and two colours), and 200-page streams of a stored rich-text program against the
// time the same stream needs on the wire at 115200 baud, cold (the first build in a fresh process,
// which is the only one a CLI makes) and warm (built again in the same process). Then Google
// Benchmark's runs: planes by size and kernel, text programs counted (as the card tree does on
// every rebuild) and drawn (as the preview does). `--figures` prints only the figures;
// `--cold-split STORE ID` shows the steps of one cold build.
#include "editors/documentformat.h"
#include "editors/pagelayout.h"
#include "encode/cardtext.h"
#include "encode/dotkernels.h"
#include "encode/dotmatrix.h"
#include "encode/programstream.h"
#include "encode/textscreens.h"
#include "store/projectstore.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QImage randomPage(int w, int h)
{
    QImage page(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = rng.generate();
    }
    return page;
}

void BitmapToDotsSpeed(benchmark::State& state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    const QImage page = randomPage(w, h);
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

// Each kernel on its own, where this CPU runs it: what the run-time choice gains.
void DotKernelSpeed(benchmark::State& state)
{
    const auto kernel = qv::DotKernel(state.range(0));
    if (!qv::DotKernelRuns(kernel)) {
        state.SkipWithError("this CPU does not run the kernel");
        return;
    }
    const QImage page = randomPage(256, 64);
    QByteArray out(256 * 64 / 4, '\0');
    auto* red = reinterpret_cast<uchar*>(out.data());
    const bool two = state.range(1) != 0;
    for (auto _ : state) {
        qv::PackDots(kernel, reinterpret_cast<const quint32*>(page.constBits()), 256 * 64, 30, red,
                     two ? red + 256 * 64 / 8 : nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MPixel/s"] =
        benchmark::Counter(256.0 * 64 * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
// kernel (0 portable, 1 SSE2, 2 AVX2), two colours
BENCHMARK(DotKernelSpeed)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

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

// A store in `dir` holding one 200-page rich-text program for a W × H card; its id.
int storeLongProgram(const QString& path, int w, int h)
{
    auto store = qv::ProjectStore::Open(path, nullptr);
    qv::NewCard card;
    card.name = QStringLiteral("bench");
    card.width = w;
    card.height = h;
    const int cardId = store->addCard(card);
    qv::ProgramRow row;
    row.name = QStringLiteral("RTF");
    row.cardId = cardId;
    row.type = qv::RichTextProgram;
    row.filetype = qv::PagesFile;
    row.threshold = 30;
    row.valign = 1;
    row.content = longDocument(w, h);
    return store->insertProgram(row, qv::ProgramColumns::RichText);
}

struct Build
{
    double ms = 0;
    int pages = 0;
    qint64 bytesOnWire = 0;
};

// A sender's whole work: read the program and its card once, then build.
Build buildOnce(qv::ProjectStore& store, int id)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray stream;
    qv::StoredProgram program;
    qv::ReadStoredProgram(store, id, &program);
    const auto result = qv::BuildPageStream(program.row, program.card, &stream);
    Build b;
    b.ms = double(timer.nsecsElapsed()) / 1e6;
    b.pages = int(result.blocks.size());
    for (const auto& block : result.blocks)
        b.bytesOnWire += block.frameLength;
    return b;
}

double wireSeconds(qint64 bytes)
{
    return double(bytes) * 10 / 115200; // 8N1: ten bits a byte
}

void PageStream200(benchmark::State& state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.qvd"));
    const int id = storeLongProgram(path, w, h);
    auto store = qv::ProjectStore::Open(path, nullptr);
    Build b = buildOnce(*store, id); // the warm builds follow
    for (auto _ : state)
        b = buildOnce(*store, id);
    state.counters["pages"] = b.pages;
    state.counters["pages/s"] =
        benchmark::Counter(double(b.pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["wire_s"] = wireSeconds(b.bytesOnWire);
    state.counters["build_vs_wire"] =
        benchmark::Counter(wireSeconds(b.bytesOnWire) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PageStream200)->Args({64, 16})->Args({128, 32})->Args({256, 64})->Unit(benchmark::kMillisecond);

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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Pixels a second of the conversion the stream uses, min / median over samples of ~2 ms each.
void dotFigures()
{
    for (const bool two : {false, true}) {
        for (const auto& [w, h] : {std::pair{256, 64}, std::pair{1024, 64}, std::pair{64, 16}}) {
            const QImage page = randomPage(w, h);
            QByteArray out;
            int batch = 1;
            QElapsedTimer timer;
            for (;; batch *= 2) { // a batch long enough for the clock
                timer.start();
                for (int i = 0; i < batch; ++i)
                    qv::BitmapToDots(page, w, h, 30, two, &out);
                if (timer.nsecsElapsed() > 2'000'000)
                    break;
            }
            std::vector<double> gpx;
            for (int sample = 0; sample < 21; ++sample) {
                timer.start();
                for (int i = 0; i < batch; ++i)
                    qv::BitmapToDots(page, w, h, 30, two, &out);
                gpx.push_back(double(w) * h * batch / double(timer.nsecsElapsed()));
            }
            // The slowest sample is the min of the rate.
            std::printf("dots, %s, %dx%d: min %.2f / median %.2f Gpx/s (goal >= 3.6 Gpx/s)\n",
                        two ? "two colours" : "one colour", w, h, *std::min_element(gpx.begin(), gpx.end()),
                        median(gpx));
        }
    }
}

void streamFigures()
{
    for (const auto& [w, h] : {std::pair{64, 16}, std::pair{256, 64}}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("set.qvd"));
        const int id = storeLongProgram(path, w, h);
        std::vector<double> cold, warm;
        qint64 bytes = 0;
        int pages = 0;
        for (int run = 0; run < 7; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--cold-stream"), path, QString::number(id)});
            if (!child.waitForFinished(60'000) || child.exitCode() != 0) {
                std::printf("stream %dx%d: the cold build did not run: %s\n", w, h,
                            child.readAllStandardError().constData());
                return;
            }
            cold.push_back(child.readAllStandardOutput().trimmed().toDouble());
        }
        auto store = qv::ProjectStore::Open(path, nullptr);
        buildOnce(*store, id);
        for (int run = 0; run < 15; ++run) {
            const Build b = buildOnce(*store, id);
            warm.push_back(b.ms);
            bytes = b.bytesOnWire;
            pages = b.pages;
        }
        const double wireMs = wireSeconds(bytes) * 1000;
        const char* goal = w == 256 ? "goal < 100 ms and >= 100x wire" : "goal >= 100x wire";
        for (const auto& [kind, v] : {std::pair{"cold", &cold}, std::pair{"warm", &warm}}) {
            const double lo = *std::min_element(v->begin(), v->end());
            const double mid = median(*v);
            std::printf("stream of %d pages, %dx%d, %s: min %.1f / median %.1f ms = %.0fx / %.0fx wire "
                        "(%.0f ms on the wire; %s)\n",
                        pages, w, h, kind, lo, mid, wireMs / lo, wireMs / mid, wireMs, goal);
        }
    }
}

// The cold build, in a process of its own: prints its milliseconds.
int coldStream(const QString& path, int id)
{
    auto store = qv::ProjectStore::Open(path, nullptr);
    if (!store)
        return 1;
    std::printf("%.3f\n", buildOnce(*store, id).ms);
    return 0;
}

// The same cold build cut into its steps, to show where a first build's time goes (the first
// use of the fonts falls into the layout's creation, inside "prepare").
int coldSplit(const QString& path, int id)
{
    auto store = qv::ProjectStore::Open(path, nullptr);
    if (!store)
        return 1;
    QElapsedTimer t;
    t.start();
    qv::StoredProgram program;
    qv::ReadStoredProgram(*store, id, &program);
    std::printf("read %.1f\n", t.nsecsElapsed() / 1e6);
    t.restart();
    QTextDocument doc;
    qv::ApplyEditorDefaults(&doc);
    qv::LoadDocument(program.row.content, &doc, nullptr);
    std::printf("load %.1f\n", t.nsecsElapsed() / 1e6);
    t.restart();
    qv::PageLayout layout(doc, qv::PageSettingsFor(program.row, program.card));
    std::printf("prepare %.1f\n", t.nsecsElapsed() / 1e6);
    t.restart();
    layout.layout();
    std::printf("layout %.1f\n", t.nsecsElapsed() / 1e6);
    t.restart();
    QImage first = layout.renderPage(0, qv::OffsetRule::LastPage);
    std::printf("render first %.1f\n", t.nsecsElapsed() / 1e6);
    t.restart();
    for (int k = 1; k < layout.pageCount(); ++k)
        first = layout.renderPage(k, qv::OffsetRule::LastPage);
    std::printf("render rest %.1f\n", t.nsecsElapsed() / 1e6);
    t.restart();
    std::printf("whole build again, warm %.1f\n", buildOnce(*store, id).ms);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--cold-stream") == 0)
        return coldStream(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--cold-split") == 0)
        return coldSplit(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    std::printf("dot kernel on this CPU: %s\n", qv::FastestDotKernel() == qv::DotKernel::Avx2   ? "AVX2"
                                                : qv::FastestDotKernel() == qv::DotKernel::Sse2 ? "SSE2"
                                                                                                : "portable");
    dotFigures();
    streamFigures();
    std::fflush(stdout);
    if (argc == 2 && std::strcmp(argv[1], "--figures") == 0)
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
