/*
 * Checks the frame codec: the exact bytes BuildFrame writes, FrameReceiver turning a byte stream
 * back into frames, and the Link that feeds it. The receiver is driven three ways: byte by byte
 * with Feed and its RxComplete, RxLength and RxState fields; a chunk at a time with feed returning
 * a list; and feed with a callback given each frame and its end in the chunk. The tests require
 * these ways to agree. Broken headers, checks, lengths and end marks must be skipped so that a
 * valid frame behind them still comes out. Arrived and Link::receiveAt supply arrival times, which
 * let the receiver give up on a header the line has gone quiet behind.
 */
#include "link/framecodec.h"
#include "link/link.h"
#include "support/framestreams.h"

#include <QSignalSpy>
#include <QTest>

using qv::FrameReceiver;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

} // namespace

class TestFrameCodec : public QObject
{
    Q_OBJECT
private slots:
    void buildsFrames_data();
    void buildsFrames();
    void receives_data();
    void receives();
    void undispatchedFrameRefusesTheNext();
    void feedsChunks_data();
    void feedsChunks();
    void recovers_data();
    void recovers();
    void linkTellsTheReceiverAboutSilence();
};

void TestFrameCodec::buildsFrames_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QByteArray>("expected");
    QTest::addRow("screen on") << hex("31") << 'K' << hex("5156000D0B0000004B31013BAA");
    // With no payload, a frame is still 12 bytes, with its letter at offset 8.
    QTest::addRow("empty payload") << QByteArray() << 'h' << hex("5156000C0B000000680126AA");
}

void TestFrameCodec::buildsFrames()
{
    QFETCH(QByteArray, payload);
    QFETCH(char, letter);
    QFETCH(QByteArray, expected);
    QCOMPARE(qv::BuildFrame(payload, letter).toHex(' ').toUpper(), expected.toHex(' ').toUpper());
}

void TestFrameCodec::receives_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("frames");
    // k is 13 bytes and a is 15: one and three payload bytes plus 12.
    const QByteArray k = qv::BuildFrame(hex("00"), 'K');
    const QByteArray a = qv::BuildFrame(hex("000005"), 'A');
    QByteArray badSum = k;
    // Flipping the low bit of byte 10 spoils the frame, so it fails its check.
    badSum[10] = char(badSum[10] ^ 1);

    QTest::addRow("one frame") << k << QList<QByteArray>{k};
    QTest::addRow("garbage before") << (hex("00FF5151") + k) << QList<QByteArray>{k};
    QTest::addRow("Q then not V restarts after it") << (hex("5100") + a) << QList<QByteArray>{a};
    QTest::addRow("wrong checksum then valid") << (badSum + a) << QList<QByteArray>{a};
    // Headers whose length field is out of range are dropped, and the scan still finds a behind
    // them.
    QTest::addRow("length above 512") << (hex("515602010B000000") + a) << QList<QByteArray>{a};
    QTest::addRow("length below 12") << (hex("515600050B000000") + a) << QList<QByteArray>{a};
    QTest::addRow("two frames back to back") << (k + a) << QList<QByteArray>{k, a};
    // Nothing is expected here: neither the cut k nor the a behind the extra start bytes comes
    // out.
    QTest::addRow("frame split by a stray magic") << (k.left(6) + hex("5156") + a) << QList<QByteArray>{};
    // The last byte is replaced by 00, so k has no end mark and only a survives.
    QTest::addRow("missing end mark") << (k.left(k.size() - 1) + hex("00") + a) << QList<QByteArray>{a};
    QTest::addRow("length 513") << (hex("515602010B000000") + QByteArray(600, '\x01') + k) << QList<QByteArray>{k};
    const QByteArray longest = qv::BuildFrame(QByteArray(500, '\x07'), 'B');
    // 500 payload bytes plus 12 make 512, the largest length the receiver accepts.
    QTest::addRow("512-byte frame") << longest << QList<QByteArray>{longest};
}

void TestFrameCodec::undispatchedFrameRefusesTheNext()
{
    const QByteArray k = qv::BuildFrame(hex("0031"), 'K');
    const QByteArray a = qv::BuildFrame(hex("0005"), 'A');
    FrameReceiver rx;
    // Fed a byte at a time, k completes and is held until it is taken, and the bytes of a that
    // follow are not kept.
    for (char c : QByteArray(k + a))
        rx.Feed(quint8(c));
    QVERIFY(rx.RxComplete);
    // RxLength counts the whole held frame: 14 bytes for this k with two payload bytes.
    QCOMPARE(int(rx.RxLength), k.size());
    QCOMPARE(rx.RxState, 0);
    QCOMPARE(rx.frame(), k);
    QCOMPARE(rx.letter(), 'K');
    // feed hands over the frame still waiting before anything it reads itself.
    QCOMPARE(rx.feed(a), (QList<QByteArray>{k, a}));
    // Taking the held frame clears RxComplete.
    QVERIFY(!rx.RxComplete);
}

// Chunks as a port hands them over: every frame comes out once, in order, with the position
// in its chunk where it ended; the list and the per-frame call see the same frames.
void TestFrameCodec::feedsChunks_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<int>>("ends");
    const QByteArray k = qv::BuildFrame(hex("00"), 'K');     // 13 bytes
    const QByteArray a = qv::BuildFrame(hex("000005"), 'A'); // 15 bytes
    const QByteArray g = qv::BuildFrame(QByteArray(), 'g');  // 12 bytes
    QByteArray badSum = k;
    badSum[10] = char(badSum[10] ^ 1);

    // The ends 13, 28 and 40 are running byte counts: 13, then 13+15, then 28+12.
    QTest::addRow("several frames in one chunk")
        << QList<QByteArray>{k + a + g} << QList<QByteArray>{k, a, g} << QList<int>{13, 28, 40};
    // k, 13 bytes long, ends 4 bytes into the third chunk; a has 3 bytes there, none in the empty
    // chunk, and its last 12 in the fifth.
    QTest::addRow("frames split over chunks")
        << QList<QByteArray>{k.left(4), k.mid(4, 5), k.mid(9) + a.left(3), QByteArray(), a.mid(3)}
        << QList<QByteArray>{k, a} << QList<int>{4, 12};
    // Three garbage bytes plus k end at 16; three more plus a end at 16+3+15=34, and the trailing
    // byte yields nothing.
    QTest::addRow("garbage between frames") << QList<QByteArray>{hex("00FF51") + k + hex("AA5100") + a + hex("56")}
                                            << QList<QByteArray>{k, a} << QList<int>{16, 34};
    QTest::addRow("bad checksum then good") << QList<QByteArray>{badSum + a} << QList<QByteArray>{a} << QList<int>{28};
    // The broken 13-byte k and the first byte of a fill the first chunk, and a ends 14 bytes into
    // the second.
    QTest::addRow("bad checksum, good one in the next chunk")
        << QList<QByteArray>{badSum + a.left(1), a.mid(1)} << QList<QByteArray>{a} << QList<int>{14};
    QTest::addRow("a frame ends with each chunk")
        << QList<QByteArray>{g, g, k} << QList<QByteArray>{g, g, k} << QList<int>{12, 12, 13};
}

void TestFrameCodec::feedsChunks()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<int>, ends);
    FrameReceiver listed;
    FrameReceiver called;
    QList<QByteArray> got;
    QList<QByteArray> gotCalled;
    QList<int> gotEnds;
    for (const QByteArray& chunk : chunks) {
        got += listed.feed(chunk);
        called.feed(chunk, [&](const QByteArray& frame, qsizetype end) {
            // By the time the callback runs, the receiver has already cleared RxComplete for the
            // frame it hands over.
            QVERIFY(!called.RxComplete);
            gotCalled.append(frame);
            gotEnds.append(int(end));
        });
    }
    QCOMPARE(got, frames);
    QCOMPARE(gotCalled, frames);
    QCOMPARE(gotEnds, ends);
}

void TestFrameCodec::receives()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, frames);
    FrameReceiver rx;
    QCOMPARE(rx.feed(stream), frames);
}

void TestFrameCodec::recovers_data()
{
    QTest::addColumn<QList<qvtest::TimedChunk>>("chunks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<QByteArray>>("framesUntimed");
    // The cases come from the shared recovery table, sized by the receive buffer; each lists the
    // frames expected with arrival times and without them.
    for (const qvtest::RecoveryCase& c : qvtest::RecoveryCases(qv::kRxBufferSize))
        QTest::addRow("%s", c.name) << c.chunks << c.frames << c.framesUntimed;
}

void TestFrameCodec::recovers()
{
    QFETCH(QList<qvtest::TimedChunk>, chunks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<QByteArray>, framesUntimed);
    FrameReceiver timed;
    FrameReceiver untimed;
    QList<QByteArray> got;
    QList<QByteArray> gotUntimed;
    for (const qvtest::TimedChunk& chunk : chunks) {
        // Only timed is told each chunk's arrival time; untimed gets the same bytes with no clock,
        // and its expected frames may differ.
        timed.Arrived(chunk.atMs);
        got += timed.feed(chunk.bytes);
        gotUntimed += untimed.feed(chunk.bytes);
    }
    QCOMPARE(got, frames);
    QCOMPARE(gotUntimed, framesUntimed);
}

// The link reads its clock per chunk: a reply behind a bogus header arrives once the line has
// been quiet for the limit.
void TestFrameCodec::linkTellsTheReceiverAboutSilence()
{
    qv::Link link;
    QSignalSpy received(&link, &qv::Link::frameReceived);
    const QByteArray k = qv::BuildFrame(hex("0032"), 'K');
    // A header with no frame behind it leaves the receiver waiting for bytes that never come.
    link.receiveAt(hex("515602000B0000004B"), 1000);
    // k arrives one millisecond before the line has been quiet for the limit, so the stalled
    // header still holds the receiver and nothing is emitted.
    link.receiveAt(k, 1000 + qv::kFrameSilenceMs - 1);
    QCOMPARE(received.size(), 0);
    // After three limits of quiet, the stalled header is dropped and this k comes out alone, the
    // only frame emitted.
    link.receiveAt(k, 1000 + 3 * qv::kFrameSilenceMs);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toByteArray(), k);
}

QTEST_GUILESS_MAIN(TestFrameCodec)
#include "test_framecodec.moc"
