#include "encode/dotmatrix.h"

#include <QImage>
#include <QTest>

namespace {

// A black page with the given pixels set.
QImage page(int w, int h, const QList<std::pair<QPoint, QRgb>>& pixels, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(Qt::black);
    for (const auto& [at, colour] : pixels)
        image.setPixel(at, colour);
    return image;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

} // namespace

class TestDotMatrix : public QObject
{
    Q_OBJECT
private slots:
    void planes_data();
    void planes();
    void refusedPagesLeaveTheBufferAlone_data();
    void refusedPagesLeaveTheBufferAlone();
    void reverseBits_data();
    void reverseBits();
};

void TestDotMatrix::planes_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("two");
    QTest::addColumn<QByteArray>("planes");
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0);
    QTest::addRow("black page, threshold 0") << page(16, 2, {}) << 0 << false << hex("FFFFFFFF");
    QTest::addRow("black two-colour page") << page(8, 1, {}) << 0 << true << hex("FFFF");
    QTest::addRow("red at (0,0)") << page(16, 1, {{{0, 0}, red}}) << 30 << false << hex("7FFF");
    QTest::addRow("red at (7,0)") << page(16, 1, {{{7, 0}, red}}) << 30 << false << hex("FEFF");
    QTest::addRow("red at (8,0)") << page(16, 1, {{{8, 0}, red}}) << 30 << false << hex("FF7F");
    QTest::addRow("second row") << page(16, 2, {{{9, 1}, red}}) << 30 << false << hex("FFFFFFBF");
    QTest::addRow("red equal to threshold stays dark")
        << page(8, 1, {{{0, 0}, qRgb(30, 0, 0)}}) << 30 << false << hex("FF");
    QTest::addRow("threshold + 1 lights") << page(8, 1, {{{0, 0}, qRgb(31, 0, 0)}}) << 30 << false << hex("7F");
    QTest::addRow("green on a single-colour card stays dark")
        << page(8, 1, {{{0, 0}, green}}) << 30 << false << hex("FF");
    QTest::addRow("blue never counts") << page(8, 1, {{{3, 0}, qRgb(0, 0, 255)}}) << 30 << true << hex("FFFF");
    QTest::addRow("yellow lights both planes") << page(8, 1, {{{1, 0}, yellow}}) << 30 << true << hex("BFBF");
    QTest::addRow("green lights only plane 1") << page(8, 1, {{{1, 0}, green}}) << 30 << true << hex("FFBF");
    QTest::addRow("red plane first, then green")
        << page(16, 1, {{{0, 0}, red}, {{15, 0}, green}}) << 30 << true << hex("7FFFFFFE");
    QTest::addRow("24-bit picture read the same")
        << page(8, 1, {{{2, 0}, red}}, QImage::Format_RGB888) << 30 << false << hex("DF");
}

void TestDotMatrix::planes()
{
    QFETCH(QImage, image);
    QFETCH(int, threshold);
    QFETCH(bool, two);
    QFETCH(QByteArray, planes);
    QByteArray out;
    QVERIFY(qv::BitmapToDots(image, image.width(), image.height(), threshold, two, &out));
    QCOMPARE(out.toHex(' ').toUpper(), planes.toHex(' ').toUpper());
    QCOMPARE(qv::BitmapToDots(image, threshold, two), planes);
}

void TestDotMatrix::refusedPagesLeaveTheBufferAlone_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addRow("width 12") << page(12, 1, {}) << 12 << 1;
    QTest::addRow("one row taller") << page(16, 3, {}) << 16 << 2;
    QTest::addRow("narrower than the card") << page(8, 2, {}) << 16 << 2;
    QTest::addRow("null picture") << QImage() << 8 << 1;
}

void TestDotMatrix::refusedPagesLeaveTheBufferAlone()
{
    QFETCH(QImage, image);
    QFETCH(int, width);
    QFETCH(int, height);
    QByteArray out("untouched");
    QVERIFY(!qv::BitmapToDots(image, width, height, 30, true, &out));
    QCOMPARE(out, QByteArray("untouched"));
}

void TestDotMatrix::reverseBits_data()
{
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::addRow("01") << 0x01 << 0x80;
    QTest::addRow("30") << 0x30 << 0x0C;
    QTest::addRow("FF") << 0xFF << 0xFF;
    QTest::addRow("00") << 0x00 << 0x00;
    QTest::addRow("A1") << 0xA1 << 0x85;
}

void TestDotMatrix::reverseBits()
{
    QFETCH(int, in);
    QFETCH(int, out);
    QCOMPARE(int(qv::ReverseBits(quint8(in))), out);
    QCOMPARE(int(qv::ReverseBits(quint8(out))), in);
}

QTEST_GUILESS_MAIN(TestDotMatrix)
#include "test_dotmatrix.moc"
