// Receiver throughput, and the time from writing a 200-byte frame over a pseudo-terminal to the
// dispatcher's signal for the peer's 13-byte reply.
#include "link/framecodec.h"
#include "link/link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Measures how fast a FrameReceiver takes in a mixed byte stream, and how long a Link takes from
// sending one frame over a pseudo-terminal to its dispatcher's confirmed signal. Peer opens the
// pseudo-terminal, sets its slave side raw and, on its own thread, answers each frame read from
// the master side. BM_PtyRoundTrip opens the slave by Peer's path and, in each iteration, runs an
// event loop until confirmed quits it.
QByteArray mixedTraffic()
{
    QByteArray s;
    for (int i = 0; i < 2000; ++i) {
        s += qv::BuildFrame(QByteArray(i % 50, char(i)), 'A');
        // Payload lengths cycle through 0 to 49, and every seventh frame is followed by five loose
        // bytes, so the receiver also meets data outside frames.
        if (i % 7 == 0)
            s += QByteArray::fromHex("00FF5156AA");
    }
    return s;
}

void BM_ReceiverThroughput(benchmark::State& state)
{
    const QByteArray traffic = mixedTraffic();
    qv::FrameReceiver rx;
    qint64 frames = 0;
    for (auto _ : state) {
        // frames counts across all iterations; DoNotOptimize below keeps the loop from being
        // dropped.
        rx.feed(traffic, [&frames](const QByteArray&, qsizetype) { ++frames; });
    }
    benchmark::DoNotOptimize(frames);
    state.SetBytesProcessed(state.iterations() * traffic.size());
}
BENCHMARK(BM_ReceiverThroughput);

// The card: a thread on the master side that answers every complete frame with 13 bytes.
class Peer
{
public:
    Peer()
    {
        char name[256] = {};
        // name receives the slave's device path, which Link later opens through path.
        openpty(&m_master, &m_slave, name, nullptr, nullptr);
        termios t{};
        tcgetattr(m_slave, &t);
        // Raw mode passes bytes through unchanged, with no echo or line editing.
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
        path = QString::fromLocal8Bit(name);
        m_thread = std::thread([this] { run(); });
    }
    ~Peer()
    {
        // run polls with a 50 ms timeout, so it notices the flag within about that long; joining
        // before closing keeps the thread off closed descriptors.
        m_stop = true;
        m_thread.join();
        ::close(m_master);
        ::close(m_slave);
    }
    QString path;

private:
    void run()
    {
        const QByteArray reply = qv::BuildFrame(QByteArray(1, '\0'), 'G');
        qv::FrameReceiver rx;
        char buf[1024];
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            // n is -1 on a read error: nothing to feed then.
            rx.feed(QByteArrayView(buf, qMax<ssize_t>(n, 0)), [&](const QByteArray&, qsizetype) {
                (void)!::write(m_master, reply.constData(), size_t(reply.size()));
            });
        }
    }
    int m_master = -1;
    int m_slave = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_PtyRoundTrip(benchmark::State& state)
{
    Peer peer;
    qv::Link link;
    if (!link.openPort(peer.path, 115200)) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    // Sized so payload plus frame overhead comes to 200 bytes.
    const QByteArray payload(200 - qv::kFrameOverhead, '\x5A');
    QEventLoop loop;
    QObject::connect(link.dispatcher(), &qv::ReplyDispatcher::confirmed, &loop, &QEventLoop::quit);
    std::vector<double> samples;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        link.SendFrame(payload, 'G');
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // Manual timing takes seconds.
        state.SetIterationTime(ms / 1e3);
        samples.push_back(ms);
    }
    std::sort(samples.begin(), samples.end());
    // With 2000 samples the median is index 1000 and p90 index 1800.
    state.counters["median_ms"] = samples.empty() ? 0.0 : samples[samples.size() / 2];
    state.counters["p90_ms"] = samples.empty() ? 0.0 : samples[samples.size() * 9 / 10];
}
BENCHMARK(BM_PtyRoundTrip)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
