#include "link/framecodec.h"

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
    const QByteArray longest = qv::BuildFrame(QByteArray(500, '\x07'), 'B');
    QTest::addRow("512-byte frame") << longest << QList<QByteArray>{longest};
}

void TestFrameCodec::receives()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, frames);
    FrameReceiver rx;
    QCOMPARE(feed(rx, stream), frames);
}

QTEST_GUILESS_MAIN(TestFrameCodec)
#include "test_framecodec.moc"
