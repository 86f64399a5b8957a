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

QList<QByteArray> feed(FrameReceiver& rx, const QByteArray& bytes)
{
    QList<QByteArray> frames;
    for (char c : bytes) {
        rx.Feed(quint8(c));
        if (rx.RxComplete) {
            frames.append(rx.frame());
            rx.clear();
        }
    }
    return frames;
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
    const QByteArray k = qv::BuildFrame(hex("00"), 'K');
    const QByteArray a = qv::BuildFrame(hex("000005"), 'A');
    QByteArray badSum = k;
    badSum[10] = char(badSum[10] ^ 1);

    QTest::addRow("one frame") << k << QList<QByteArray>{k};
    QTest::addRow("garbage before") << (hex("00FF5151") + k) << QList<QByteArray>{k};
    QTest::addRow("Q then not V restarts after it") << (hex("5100") + a) << QList<QByteArray>{a};
    QTest::addRow("wrong checksum then valid") << (badSum + a) << QList<QByteArray>{a};
    QTest::addRow("length above 512") << (hex("515602010B000000") + a) << QList<QByteArray>{a};
    QTest::addRow("length below 12") << (hex("515600050B000000") + a) << QList<QByteArray>{a};
    QTest::addRow("two frames back to back") << (k + a) << QList<QByteArray>{k, a};
    QTest::addRow("frame split by a stray magic") << (k.left(6) + hex("5156") + a) << QList<QByteArray>{};
    QTest::addRow("missing end mark") << (k.left(k.size() - 1) + hex("00") + a) << QList<QByteArray>{a};
    QTest::addRow("length 513") << (hex("515602010B000000") + QByteArray(600, '\x01') + k) << QList<QByteArray>{k};
    const QByteArray longest = qv::BuildFrame(QByteArray(500, '\x07'), 'B');
    QTest::addRow("512-byte frame") << longest << QList<QByteArray>{longest};
}

void TestFrameCodec::undispatchedFrameRefusesTheNext()
{
    const QByteArray k = qv::BuildFrame(hex("0031"), 'K');
    const QByteArray a = qv::BuildFrame(hex("0005"), 'A');
    FrameReceiver rx;
    for (char c : QByteArray(k + a))
        rx.Feed(quint8(c));
    QVERIFY(rx.RxComplete);
    QCOMPARE(rx.frame(), k);
    rx.clear();
    QCOMPARE(feed(rx, a), QList<QByteArray>{a});
}

void TestFrameCodec::receives()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, frames);
    FrameReceiver rx;
    QCOMPARE(feed(rx, stream), frames);
}

void TestFrameCodec::recovers_data()
{
    QTest::addColumn<QList<qvtest::TimedChunk>>("chunks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<QByteArray>>("framesUntimed");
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
        timed.Arrived(chunk.atMs);
        got += feed(timed, chunk.bytes);
        gotUntimed += feed(untimed, chunk.bytes);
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
    link.receiveAt(hex("515602000B0000004B"), 1000);
    link.receiveAt(k, 1000 + qv::kFrameSilenceMs - 1);
    QCOMPARE(received.size(), 0);
    link.receiveAt(k, 1000 + 3 * qv::kFrameSilenceMs);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toByteArray(), k);
}

QTEST_GUILESS_MAIN(TestFrameCodec)
#include "test_framecodec.moc"
