// Random streams through the frame receiver: valid frames, damaged frames, stray magic, impossible
// lengths and garbage, with dispatch sometimes late, and the same kind of streams fed in random chunks. Built with the
// library's bounds assertions on and run under AddressSanitizer in the sanitizer build: the receiver must never touch
// anything outside RxBuffer, and every frame it reports must be a valid frame taken from the stream.
#include "link/framecodec.h"

#include <QTest>

#include <random>

namespace {

constexpr int kDefaultStreams = 1'000'000;

class StreamMaker
{
public:
    explicit StreamMaker(quint32 seed) : m_rng(seed) {}

    QByteArray next()
    {
        QByteArray s;
        const int pieces = pick(1, 4);
        for (int i = 0; i < pieces; ++i)
            appendPiece(s);
        return s;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    quint8 byte() { return quint8(pick(0, 255)); }

    QByteArray frame()
    {
        const int length = pick(0, 9) < 8 ? pick(0, 24) : pick(0, 520);
        QByteArray payload(length, '\0');
        for (char& c : payload)
            c = char(byte());
        return qv::BuildFrame(payload, char(byte()));
    }

    void appendPiece(QByteArray& s)
    {
        switch (pick(0, 7)) {
        case 0:
        case 1:
            s += frame();
            break;
        case 2: { // one byte changed
            QByteArray f = frame();
            f[pick(0, int(f.size()) - 1)] = char(byte());
            s += f;
            break;
        }
        case 3: { // cut short
            const QByteArray f = frame();
            s += f.left(pick(1, int(f.size()) - 1));
            break;
        }
        case 4: { // magic with any length, then whatever follows
            s += "QV";
            s += char(pick(0, 9) < 6 ? 0 : byte());
            s += char(byte());
            break;
        }
        case 5: { // header claiming a length around the limits
            static const int lengths[] = {0, 1, 3, 9, 11, 12, 13, 14, 511, 512, 513, 0xFFFF};
            const int n = lengths[pick(0, 11)];
            s += "QV";
            s += char(n >> 8);
            s += char(n & 0xFF);
            break;
        }
        default: { // garbage, often full of magic bytes and end marks
            const int n = pick(1, 40);
            for (int i = 0; i < n; ++i) {
                const int k = pick(0, 5);
                s += char(k == 0 ? 0x51 : k == 1 ? 0x56 : k == 2 ? 0xAA : byte());
            }
            break;
        }
        }
    }

    std::mt19937 m_rng;
};

bool validFrame(const QByteArray& f)
{
    if (f.size() < qv::kFrameOverhead || f.size() > qv::kRxBufferSize)
        return false;
    const int n = int(f.size());
    const quint16 sum = qv::FrameSum(f.constData(), n - 3);
    return quint8(f[0]) == 0x51 && quint8(f[1]) == 0x56 && (quint8(f[2]) << 8 | quint8(f[3])) == n &&
           quint8(f[n - 3]) == (sum >> 8) && quint8(f[n - 2]) == (sum & 0xFF) && quint8(f[n - 1]) == 0xAA;
}

} // namespace

class TestFrameFuzz : public QObject
{
    Q_OBJECT
private slots:
    void randomStreamsStayInsideTheBuffer();
    void randomChunksGiveTheFramesOfOneCall();
};

void TestFrameFuzz::randomStreamsStayInsideTheBuffer()
{
    const int streams = qEnvironmentVariableIsSet("QV_FUZZ_STREAMS") ? qEnvironmentVariableIntValue("QV_FUZZ_STREAMS")
                                                                     : kDefaultStreams;
    StreamMaker maker(20261213);
    qv::FrameReceiver rx;
    std::mt19937 late(7);
    qint64 bytes = 0;
    qint64 frames = 0;
    int pendingFor = 0;
    for (int i = 0; i < streams; ++i) {
        const QByteArray s = maker.next();
        bytes += s.size();
        // Byte by byte on purpose: the bounds are checked after every byte, and dispatch runs late,
        // which feed never does.
        for (char c : s) {
            rx.Feed(quint8(c));
            if (rx.RxState < 0 || rx.RxState > 12 || rx.RxIndex > qv::kRxBufferSize || rx.RxLength > qv::kRxBufferSize)
                QFAIL(qPrintable(QStringLiteral("receiver out of bounds at stream %1: state %2 index %3 length %4")
                                     .arg(i)
                                     .arg(rx.RxState)
                                     .arg(rx.RxIndex)
                                     .arg(rx.RxLength)));
            if (!rx.RxComplete)
                continue;
            // The dispatcher sometimes runs a few bytes late, as a slow handler would.
            if (pendingFor == 0)
                pendingFor = (late() % 4 == 0) ? int(late() % 6) + 1 : 1;
            if (--pendingFor > 0)
                continue;
            const QByteArray f = rx.frame();
            rx.clear();
            ++frames;
            if (!validFrame(f))
                QFAIL(qPrintable(QStringLiteral("invalid frame reported at stream %1: %2")
                                     .arg(i)
                                     .arg(QString::fromLatin1(f.toHex(' ')))));
        }
    }
    qInfo("fed %d streams, %lld bytes; %lld frames recognised", streams, bytes, frames);
    QVERIFY(frames > streams / 10);
}

// However a port cuts the bytes into chunks, feed reports the frames one call over the whole
// stream reports, and only valid ones.
void TestFrameFuzz::randomChunksGiveTheFramesOfOneCall()
{
    const int streams = (qEnvironmentVariableIsSet("QV_FUZZ_STREAMS") ? qEnvironmentVariableIntValue("QV_FUZZ_STREAMS")
                                                                      : kDefaultStreams) /
                        10;
    StreamMaker maker(20261214);
    std::mt19937 cuts(11);
    qv::FrameReceiver whole;
    qv::FrameReceiver chunked;
    qint64 frames = 0;
    for (int i = 0; i < streams; ++i) {
        const QByteArray s = maker.next();
        const QList<QByteArray> expected = whole.feed(s);
        QList<QByteArray> got;
        for (qsizetype at = 0; at < s.size();) {
            const qsizetype n = qMin<qsizetype>(s.size() - at, qsizetype(cuts() % 40));
            got += chunked.feed(QByteArrayView(s).sliced(at, n));
            at += n;
        }
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("chunks gave %1 frames, one call %2, at stream %3")
                                 .arg(got.size())
                                 .arg(expected.size())
                                 .arg(i)));
        for (const QByteArray& f : got) {
            if (!validFrame(f))
                QFAIL(qPrintable(QStringLiteral("invalid frame reported at stream %1: %2")
                                     .arg(i)
                                     .arg(QString::fromLatin1(f.toHex(' ')))));
        }
        frames += got.size();
    }
    qInfo("fed %d streams in chunks; %lld frames recognised", streams, frames);
    QVERIFY(frames > streams / 10);
}

QTEST_GUILESS_MAIN(TestFrameFuzz)
#include "test_framefuzz.moc"
