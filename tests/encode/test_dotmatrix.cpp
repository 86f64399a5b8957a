/*
 * Checks how page images become LED bit planes. Each byte covers 8 pixels from left to right with
 * the leftmost in the high bit, and a lit LED clears its bit. A channel lights only when it is
 * strictly above the threshold, and blue never lights anything. On two-colour cards the red plane
 * is followed by the green plane. BitmapToDots is called with an explicit card size, where it
 * returns success and fills a buffer, and with only a threshold, where it returns the bytes. The
 * SSE2 and AVX2 PackDots kernels must give byte for byte what the Portable kernel gives.
 */
#include "encode/dotkernels.h"
#include "encode/dotmatrix.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTest>

namespace {

// A black page with the given pixels set.
QImage page(int w, int h, const QList<std::pair<QPoint, QRgb>>& pixels, QImage::Format format = QImage::Format_RGB32)
{
    // The page starts all black, so every LED is dark except the pixels listed.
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
    void everyKernelGivesThePortableBytes_data();
    void everyKernelGivesThePortableBytes();
    void thresholdsOutsideAByte();
    void paddedScanLinesAreReadRowByRow();
};

void TestDotMatrix::planes_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("two");
    QTest::addColumn<QByteArray>("planes");
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0);
    // Black is 0, which is not above a threshold of 0, so every bit stays set: 16 × 2 pixels give
    // four FF bytes.
    QTest::addRow("black page, threshold 0") << page(16, 2, {}) << 0 << false << hex("FFFFFFFF");
    QTest::addRow("black two-colour page") << page(8, 1, {}) << 0 << true << hex("FFFF");
    QTest::addRow("red at (0,0)") << page(16, 1, {{{0, 0}, red}}) << 30 << false << hex("7FFF");
    QTest::addRow("red at (7,0)") << page(16, 1, {{{7, 0}, red}}) << 30 << false << hex("FEFF");
    QTest::addRow("red at (8,0)") << page(16, 1, {{{8, 0}, red}}) << 30 << false << hex("FF7F");
    // A 16-wide row takes two bytes, so (9, 1) is bit 6 of the fourth byte, FF FF FF BF.
    QTest::addRow("second row") << page(16, 2, {{{9, 1}, red}}) << 30 << false << hex("FFFFFFBF");
    QTest::addRow("red equal to threshold stays dark")
        << page(8, 1, {{{0, 0}, qRgb(30, 0, 0)}}) << 30 << false << hex("FF");
    QTest::addRow("threshold + 1 lights") << page(8, 1, {{{0, 0}, qRgb(31, 0, 0)}}) << 30 << false << hex("7F");
    QTest::addRow("green on a single-colour card stays dark")
        << page(8, 1, {{{0, 0}, green}}) << 30 << false << hex("FF");
    QTest::addRow("blue never counts") << page(8, 1, {{{3, 0}, qRgb(0, 0, 255)}}) << 30 << true << hex("FFFF");
    QTest::addRow("yellow lights both planes") << page(8, 1, {{{1, 0}, yellow}}) << 30 << true << hex("BFBF");
    QTest::addRow("green lights only plane 1") << page(8, 1, {{{1, 0}, green}}) << 30 << true << hex("FFBF");
    // Red plane bytes 7F FF come first, then green plane bytes FF FE.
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
    // The explicit-size call must accept the page and fill `out` with exactly the expected planes.
    QVERIFY(qv::BitmapToDots(image, image.width(), image.height(), threshold, two, &out));
    QCOMPARE(out.toHex(' ').toUpper(), planes.toHex(' ').toUpper());
    QCOMPARE(qv::BitmapToDots(image, threshold, two), planes);
}

void TestDotMatrix::refusedPagesLeaveTheBufferAlone_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Width 12 is no multiple of 8. A page with a row too many, one narrower than the card and a
    // null image are each refused, and `out` keeps its old contents.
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
    // 0xA1 is 10100001, which read backwards is 10000101, 0x85; reversal undoes itself, so the
    // test checks both ways.
    QTest::addRow("A1") << 0xA1 << 0x85;
}

void TestDotMatrix::reverseBits()
{
    QFETCH(int, in);
    QFETCH(int, out);
    QCOMPARE(int(qv::ReverseBits(quint8(in))), out);
    QCOMPARE(int(qv::ReverseBits(quint8(out))), in);
}

namespace {

// Channel values that sit on either side of the threshold, so that every pixel of the page tests
// the comparison; the last `edgeRows` rows go through every 8-bit pattern of lit LEDs in both planes.
QImage patternPage(int w, int h, int threshold, quint32 seed)
{
    QImage image(w, h, QImage::Format_ARGB32);
    QRandomGenerator rng(seed);
    // The values sit at, just below and just above the threshold, at both ends of the byte, and at
    // one random value. std::clamp keeps threshold − 1 at 0 when the threshold is 0.
    const int near[] = {0, threshold - 1, threshold, threshold + 1, 255, int(rng.bounded(256))};
    auto channel = [&] { return std::clamp(near[rng.bounded(6)], 0, 255); };
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(channel(), channel(), channel(), channel());
    }
    // Patterns in the first and last byte of the last row, red and green each on their own.
    auto* last = reinterpret_cast<QRgb*>(image.scanLine(h - 1));
    const quint32 pattern = rng.bounded(256);
    for (int bit = 0; bit < 8; ++bit) {
        const bool redOn = pattern & (0x80u >> bit);
        const bool greenOn = pattern & (0x01u << bit);
        last[bit] = qRgb(redOn ? threshold + 1 : threshold, greenOn ? 255 : 0, 255);
        last[w - 8 + bit] = qRgb(greenOn ? 255 : 0, redOn ? threshold + 1 : threshold, 0);
    }
    return image;
}

QByteArray packed(qv::DotKernel kernel, const QImage& image, int threshold, bool two)
{
    const qsizetype count = qsizetype(image.width()) * image.height();
    // Each plane takes count / 8 bytes, and the green plane starts right after the red one. The
    // trailing 0x5A guard shows any write past the planes.
    QByteArray out(count / 8 * (two ? 2 : 1) + 1, char(0x5A)); // one guard byte
    auto* red = reinterpret_cast<uchar*>(out.data());
    // The bits are read as one run of count pixels; ARGB32 rows of a width that is a multiple of 8
    // are 4 × width bytes long, so rows follow each other with no gap.
    qv::PackDots(kernel, reinterpret_cast<const quint32*>(image.constBits()), count, threshold, red,
                 two ? red + count / 8 : nullptr);
    return out;
}

} // namespace

void TestDotMatrix::everyKernelGivesThePortableBytes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("threshold");
    // Widths that leave every remainder of the 8-, 16- and 32-pixel steps, one row to several.
    for (const int w : {8, 16, 24, 32, 40, 56, 72, 88, 120, 136, 264})
        for (const int h : {1, 3, 16})
            for (const int t : {0, 30, 128, 254})
                QTest::addRow("%dx%d t%d", w, h, t) << w << h << t;
}

void TestDotMatrix::everyKernelGivesThePortableBytes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, threshold);
    // The seed comes from the size and threshold, so every data row draws the same page on each
    // run.
    const QImage image = patternPage(width, height, threshold, quint32(width * 1000 + height * 10 + threshold));
    int compared = 0;
    for (const bool two : {false, true}) {
        const QByteArray expected = packed(qv::DotKernel::Portable, image, threshold, two);
        QCOMPARE(expected.back(), char(0x5A));
        for (const auto kernel : {qv::DotKernel::Sse2, qv::DotKernel::Avx2}) {
            // Kernels that this CPU cannot run are skipped; compared counts each comparison that
            // is made, one per kernel for each plane mode.
            if (!qv::DotKernelRuns(kernel))
                continue;
            QCOMPARE(packed(kernel, image, threshold, two).toHex(' '), expected.toHex(' '));
            ++compared;
        }
        // The fastest kernel behind the public call gives them too.
        QByteArray viaPage;
        QVERIFY(qv::BitmapToDots(image, width, height, threshold, two, &viaPage));
        // chopped(1) drops the guard byte, since BitmapToDots returns only the planes.
        QCOMPARE(viaPage.toHex(' '), expected.chopped(1).toHex(' '));
    }
#if defined(__x86_64__)
    QVERIFY2(compared >= 2, "the SSE2 kernel always runs on x86-64");
#endif
}

void TestDotMatrix::thresholdsOutsideAByte()
{
    const QImage image = patternPage(24, 2, 30, 1);
    // 24 × 2 pixels make 6 bytes per plane. At −1 every channel, even 0, is above the threshold,
    // so every bit is cleared; at 255 or more none is above, so every bit stays set.
    QCOMPARE(qv::BitmapToDots(image, -1, true), QByteArray(12, '\0'));
    QCOMPARE(qv::BitmapToDots(image, -500, false), QByteArray(6, '\0'));
    QCOMPARE(qv::BitmapToDots(image, 255, true), QByteArray(12, char(0xFF)));
    QCOMPARE(qv::BitmapToDots(image, 1000, false), QByteArray(6, char(0xFF)));
}

void TestDotMatrix::paddedScanLinesAreReadRowByRow()
{
    // A page over someone else's buffer whose lines are longer than its pixels: the padding must
    // never reach the planes.
    const int w = 40, h = 5, stride = 48 * 4;
    // Rows of 192 bytes hold 160 bytes of pixels; the 32 bytes of 0xFF after each row would show
    // up as lit LEDs if the padding were read.
    QByteArray buffer(stride * h, char(0xFF)); // white padding
    const QImage tight = patternPage(w, h, 30, 9);
    for (int y = 0; y < h; ++y)
        std::memcpy(buffer.data() + y * stride, tight.constScanLine(y), w * 4);
    // The image wraps `buffer` with this stride, so the planes must be read row by row rather than
    // as one run of pixels.
    const QImage padded(reinterpret_cast<const uchar*>(buffer.constData()), w, h, stride, QImage::Format_ARGB32);
    for (const bool two : {false, true})
        QCOMPARE(qv::BitmapToDots(padded, 30, two).toHex(' '), qv::BitmapToDots(tight, 30, two).toHex(' '));
}

QTEST_GUILESS_MAIN(TestDotMatrix)
#include "test_dotmatrix.moc"
