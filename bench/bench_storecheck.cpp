// What finding damage costs on a large project: the quick check a cleanly closed store gets at
// every opening (what every command and the application's start-up pay), and the full check a
// process runs once before its first write (what a writing command pays on top).
// QUORVEX_BENCH_CARDS sets the number of cards (1000 when not set; 10000 for the start-up goal).
#include "store/projectstore.h"
#include "support/documents.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kProgramsPerCard = 20;

int cardCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUORVEX_BENCH_CARDS", &ok);
    return ok && n > 0 ? n : 1000;
}

// Cards of 20 text programs each, every body a real stored document; closed cleanly.
QString makeStore(const QTemporaryDir& dir, int cards)
{
    const QString path = dir.filePath(QStringLiteral("set.qvd"));
    // Documents differ in their text as an operator's do; a few dozen forms are enough for the
    // file's size and shape, and keep filling it quick.
    QList<QByteArray> bodies;
    for (int i = 0; i < 40; ++i)
        bodies << qvtest::documentOf({QStringLiteral("欢迎光临 第%1号门 Welcome").arg(i),
                                      QStringLiteral("营业时间 09:00-21:%1 今日特价").arg(i, 2, 10, QChar(u'0'))});
    const qv::ProgramRow base = qvtest::textProgramRow(QString(), 0, QString());
    auto store = qv::ProjectStore::Open(path, nullptr);
    QSqlDatabase::database(QSqlDatabase::connectionNames().constLast()).transaction();
    for (int c = 0; c < cards; ++c) {
        qv::NewCard card;
        card.name = QStringLiteral("屏%1").arg(c);
        card.width = 128;
        card.height = 32;
        const int id = store->addCard(card);
        for (int p = 0; p < kProgramsPerCard; ++p) {
            qv::ProgramRow row = base;
            row.name = QStringLiteral("节目%1").arg(p);
            row.item = p;
            row.cardId = id;
            row.content = bodies.at((c * kProgramsPerCard + p) % bodies.size());
            store->insertProgram(row, qv::ProgramColumns::Text);
        }
    }
    QSqlDatabase::database(QSqlDatabase::connectionNames().constLast()).commit();
    return path;
}

// Wall time and this process's processor time, in ms: the machine may be shared, and the
// processor time says what the checks cost apart from waiting for it.
struct Span
{
    double wallMs = 0;
    double cpuMs = 0;
};

struct Stopwatch
{
    QElapsedTimer wall;
    std::clock_t cpu = std::clock();
    Stopwatch() { wall.start(); }
    Span span() const
    {
        return {double(wall.nsecsElapsed()) / 1e6, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC};
    }
};

Span worse(Span a, Span b)
{
    return {std::max(a.wallMs, b.wallMs), std::max(a.cpuMs, b.cpuMs)};
}

void StoreChecks(benchmark::State& state)
{
    static QTemporaryDir dir;
    static const int cards = cardCount();
    static const QString path = makeStore(dir, cards);
    Span open;  // opening a cleanly closed store: the quick check and what opening reads
    Span check; // the full check before the first write
    for (auto _ : state) {
        const Stopwatch opening;
        auto store = qv::ProjectStore::Open(path, nullptr);
        open = worse(open, opening.span());
        const Stopwatch checking;
        const bool writable = store && store->prepareForWriting();
        check = worse(check, checking.span());
        if (!writable)
            state.SkipWithError("the sound store was not writable");
        state.PauseTiming();
        store.reset(); // closed cleanly again: the next opening gets the quick check
        state.ResumeTiming();
    }
    state.counters["open_ms"] = open.wallMs;
    state.counters["full_check_ms"] = check.wallMs;
    std::printf("%d cards x %d programs (%.0f MB, warm page cache), worst of %lld:\n"
                "  opening a cleanly closed store (quick check): %.0f ms, processor %.0f ms "
                "(part of the start-up goal of < 1000 ms at 10000 cards)\n"
                "  full check before the first write: %.0f ms, processor %.0f ms "
                "(once per writing process; target < 1000 ms at 1000 cards)\n",
                cards, kProgramsPerCard, double(QFileInfo(path).size()) / 1e6,
                static_cast<long long>(state.iterations()), open.wallMs, open.cpuMs, check.wallMs, check.cpuMs);
}
BENCHMARK(StoreChecks)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Documents are laid out with real fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
