/*
 * Checks the preview side: mapping transition codes to TransitionKind, composing frames between an
 * old and a new page with ComposeTransitionFrame, and the LED helpers that turn pages into dot
 * pictures. Pages come from CodedPage, whose pixels record their own origin, so a Probe can say
 * which page and which pixel must appear at a frame position, and NewPixels counts new-page
 * pixels. The tests cover endpoints and clamping at several sizes, the exact split at 50 % for
 * each code, growth step by step, and old pages of odd size or missing. They then check LED pitch
 * and dot drawing, the luminance threshold, and decoding bit planes into a lit page.
 */
#include "encode/ledview.h"
#include "encode/transition.h"

#include <QTest>

using qv::ComposeTransitionFrame;
using qv::TransitionForCode;
using qv::TransitionKind;

namespace {

// Every pixel tells where it came from: red and green encode its column and row, blue its page
// (0 the old page, 200 the new one).
constexpr int kNewBlue = 200;

// Red is x · 12 mod 256 and green y · 15 mod 256, unique for up to 22 columns and 18 rows; the 20
// × 16 pages of halfway stay within that, so its failure message can divide them back.
QImage CodedPage(int w, int h, bool isNew)
{
    QImage page(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            page.setPixel(x, y, qRgb(x * 12 % 256, y * 15 % 256, isNew ? kNewBlue : 0));
    return page;
}

// Counts pixels whose blue is 200; old-page pixels and black have blue 0.
int NewPixels(const QImage& frame)
{
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            n += qBlue(frame.pixel(x, y)) == kNewBlue;
    return n;
}

// One expected pixel: where it sits in the frame and which pixel of which page it must equal.
struct Probe
{
    int x, y;   // pixel of the frame
    bool isNew; // from the new page (else the old)
    int sx, sy; // its coordinates on that page
};

// The 16 codes that map to a moving kind in codes_data.
const QString kAnimatedCodes = QStringLiteral("2f3456789abcdegk");

} // namespace

// Lets QList<Probe> be a QTest data column.
Q_DECLARE_METATYPE(QList<Probe>)

class TestTransition : public QObject
{
    Q_OBJECT
private slots:
    void codes_data();
    void codes();
    void endpoints_data();
    void endpoints();
    void halfway_data();
    void halfway();
    void newPageGrowsStepByStep();
    void oldPageOfAnotherSizeOrMissing();
    void ledDots();
    void luminanceThreshold();
    void litPageFromPlanes_data();
    void litPageFromPlanes();
};

void TestTransition::codes_data()
{
    QTest::addColumn<QChar>("code");
    QTest::addColumn<TransitionKind>("kind");
    QTest::addRow("2 left") << QChar('2') << TransitionKind::PushLeft;
    QTest::addRow("f continuous left") << QChar('f') << TransitionKind::PushLeft;
    QTest::addRow("3 up") << QChar('3') << TransitionKind::SlideFromBottom;
    QTest::addRow("4 down") << QChar('4') << TransitionKind::SlideFromTop;
    QTest::addRow("5 pull up") << QChar('5') << TransitionKind::RevealFromBottom;
    QTest::addRow("6 pull down") << QChar('6') << TransitionKind::RevealFromTop;
    QTest::addRow("7 cover left") << QChar('7') << TransitionKind::RevealFromLeft;
    QTest::addRow("8 cover right") << QChar('8') << TransitionKind::RevealFromRight;
    QTest::addRow("9 cover middle") << QChar('9') << TransitionKind::RevealFromMiddle;
    QTest::addRow("a open middle") << QChar('a') << TransitionKind::RevealFromSides;
    QTest::addRow("b horizontal blinds") << QChar('b') << TransitionKind::BlindsHorizontalSlats;
    QTest::addRow("c vertical blinds") << QChar('c') << TransitionKind::BlindsVerticalSlats;
    QTest::addRow("d open up and down") << QChar('d') << TransitionKind::RevealFromCentreLine;
    QTest::addRow("e close up and down") << QChar('e') << TransitionKind::SlideFromTopAndBottom;
    QTest::addRow("g continuous up") << QChar('g') << TransitionKind::PushUp;
    QTest::addRow("k laser left") << QChar('k') << TransitionKind::ExpandFromTop;
    // Only the listed lower-case codes animate; '0', '1', an unknown code, upper case and NUL all
    // give Immediate.
    QTest::addRow("0 random") << QChar('0') << TransitionKind::Immediate;
    QTest::addRow("1 immediate") << QChar('1') << TransitionKind::Immediate;
    QTest::addRow("h unknown") << QChar('h') << TransitionKind::Immediate;
    QTest::addRow("upper-case F") << QChar('F') << TransitionKind::Immediate;
    QTest::addRow("NUL") << QChar(0) << TransitionKind::Immediate;
}

void TestTransition::codes()
{
    QFETCH(QChar, code);
    QFETCH(TransitionKind, kind);
    QCOMPARE(TransitionForCode(code), kind);
    // IsAnimated holds exactly for the kinds other than Immediate.
    QCOMPARE(qv::IsAnimated(kind), kind != TransitionKind::Immediate);
}

void TestTransition::endpoints_data()
{
    QTest::addColumn<QChar>("code");
    QTest::addColumn<QSize>("size");
    // Odd sizes and 1 × 1 test the rounding of halves and thirds.
    const QList<QSize> sizes = {{20, 16}, {13, 7}, {64, 16}, {1, 1}};
    // The animated codes plus '0', '1' and the unknown 'z'.
    for (QChar code : QString(kAnimatedCodes + QStringLiteral("01z")))
        for (QSize s : sizes)
            QTest::addRow("%c %dx%d", char(code.unicode()), s.width(), s.height()) << code << s;
}

// At 0 % the old page is in view, at 100 % exactly the new one, whatever the size.
void TestTransition::endpoints()
{
    QFETCH(QChar, code);
    QFETCH(QSize, size);
    const QImage oldPage = CodedPage(size.width(), size.height(), false);
    const QImage newPage = CodedPage(size.width(), size.height(), true);
    const TransitionKind kind = TransitionForCode(code);
    QCOMPARE(ComposeTransitionFrame(kind, oldPage, newPage, 0), oldPage);
    QCOMPARE(ComposeTransitionFrame(kind, oldPage, newPage, 100), newPage);
    // Out-of-range progress is clamped, never read past the pages.
    QCOMPARE(ComposeTransitionFrame(kind, oldPage, newPage, -5), oldPage);
    QCOMPARE(ComposeTransitionFrame(kind, oldPage, newPage, 250), newPage);
}

void TestTransition::halfway_data()
{
    // Pages of 20 × 16 at 50 %: 10 columns or 8 rows have moved.
    QTest::addColumn<QChar>("code");
    QTest::addColumn<QList<Probe>>("probes");
    // The old page has moved 10 columns left, so frame column 0 shows old column 10, and the new
    // page's left half enters at column 10.
    const QList<Probe> pushLeft = {
        {0, 0, false, 10, 0}, {9, 5, false, 19, 5}, {10, 5, true, 0, 5}, {19, 15, true, 9, 15}};
    QTest::addRow("2 pushes left") << QChar('2') << pushLeft;
    QTest::addRow("f pushes left") << QChar('f') << pushLeft;
    // The new page's top half has risen into rows 8-15, over an old page that stays in place.
    QTest::addRow("3 slides in from the bottom")
        << QChar('3') << QList<Probe>{{0, 7, false, 0, 7}, {3, 8, true, 3, 0}, {3, 15, true, 3, 7}};
    // The new page's bottom half fills rows 0-7 as it comes down.
    QTest::addRow("4 slides in from the top")
        << QChar('4') << QList<Probe>{{3, 0, true, 3, 8}, {3, 7, true, 3, 15}, {3, 8, false, 3, 8}};
    // The reveal kinds keep both pages in place and only change which one shows where.
    QTest::addRow("5 revealed from the bottom")
        << QChar('5') << QList<Probe>{{3, 7, false, 3, 7}, {3, 8, true, 3, 8}, {19, 15, true, 19, 15}};
    QTest::addRow("6 revealed from the top")
        << QChar('6') << QList<Probe>{{3, 0, true, 3, 0}, {3, 7, true, 3, 7}, {3, 8, false, 3, 8}};
    QTest::addRow("7 revealed from the left")
        << QChar('7') << QList<Probe>{{0, 3, true, 0, 3}, {9, 3, true, 9, 3}, {10, 3, false, 10, 3}};
    QTest::addRow("8 revealed from the right")
        << QChar('8') << QList<Probe>{{9, 3, false, 9, 3}, {10, 3, true, 10, 3}, {19, 3, true, 19, 3}};
    // The middle 10 columns, 5 to 14, show the new page.
    QTest::addRow("9 revealed outward from the middle")
        << QChar('9')
        << QList<Probe>{{4, 2, false, 4, 2}, {5, 2, true, 5, 2}, {14, 2, true, 14, 2}, {15, 2, false, 15, 2}};
    // The complement: columns 0-4 and 15-19 are new.
    QTest::addRow("a revealed inward from the sides")
        << QChar('a')
        << QList<Probe>{{4, 2, true, 4, 2}, {5, 2, false, 5, 2}, {14, 2, false, 14, 2}, {15, 2, true, 15, 2}};
    // Slats repeat every 8 rows and are half open, so rows 0-3 and 8-11 are new.
    QTest::addRow("b horizontal slats half open")
        << QChar('b') << QList<Probe>{{2, 0, true, 2, 0}, {2, 3, true, 2, 3},   {2, 4, false, 2, 4},
                                      {2, 8, true, 2, 8}, {2, 11, true, 2, 11}, {2, 12, false, 2, 12}};
    // Slats repeat every 8 columns: columns 0-3, 8-11 and 16-19 are new.
    QTest::addRow("c vertical slats half open")
        << QChar('c') << QList<Probe>{{3, 1, true, 3, 1},    {4, 1, false, 4, 1},  {8, 1, true, 8, 1},
                                      {12, 1, false, 12, 1}, {16, 1, true, 16, 1}, {19, 1, true, 19, 1}};
    QTest::addRow("d revealed from the middle line")
        << QChar('d')
        << QList<Probe>{{1, 3, false, 1, 3}, {1, 4, true, 1, 4}, {1, 11, true, 1, 11}, {1, 12, false, 1, 12}};
    // New rows 4-7 have come down into rows 0-3 and new rows 8-11 up into rows 12-15, while the
    // old middle stays in place.
    QTest::addRow("e halves slide in from top and bottom")
        << QChar('e') << QList<Probe>{{1, 0, true, 1, 4},    {1, 3, true, 1, 7},  {1, 4, false, 1, 4},
                                      {1, 11, false, 1, 11}, {1, 12, true, 1, 8}, {1, 15, true, 1, 11}};
    // Both pages have moved up 8 rows: old row 8 is at the top and new row 0 at row 8.
    QTest::addRow("g pushes up") << QChar('g')
                                 << QList<Probe>{{1, 0, false, 1, 8},
                                                 {1, 7, false, 1, 15},
                                                 {1, 8, true, 1, 0},
                                                 {1, 15, true, 1, 7}};
    // The top 8 rows show the new page squeezed: frame row r shows new row 2r, with the old page
    // below.
    QTest::addRow("k expands from the top")
        << QChar('k') << QList<Probe>{{1, 0, true, 1, 0}, {1, 3, true, 1, 6}, {1, 7, true, 1, 14}, {1, 8, false, 1, 8}};
    // Immediate kinds show the whole new page already at 50 %.
    QTest::addRow("0 changes at once") << QChar('0') << QList<Probe>{{0, 0, true, 0, 0}, {19, 15, true, 19, 15}};
    QTest::addRow("1 changes at once") << QChar('1') << QList<Probe>{{7, 9, true, 7, 9}};
}

void TestTransition::halfway()
{
    QFETCH(QChar, code);
    QFETCH(QList<Probe>, probes);
    const QImage oldPage = CodedPage(20, 16, false);
    const QImage newPage = CodedPage(20, 16, true);
    const QImage frame = ComposeTransitionFrame(TransitionForCode(code), oldPage, newPage, 50);
    QCOMPARE(frame.size(), QSize(20, 16));
    for (const Probe& p : probes) {
        // On a mismatch the message decodes the pixel actually found back into its page and
        // coordinates.
        const QRgb expected = (p.isNew ? newPage : oldPage).pixel(p.sx, p.sy);
        if (frame.pixel(p.x, p.y) != expected) {
            const QRgb got = frame.pixel(p.x, p.y);
            QFAIL(qPrintable(QStringLiteral("pixel (%1,%2): expected %3 page (%4,%5), got %6 page (%7,%8)")
                                 .arg(p.x)
                                 .arg(p.y)
                                 .arg(p.isNew ? u"new" : u"old")
                                 .arg(p.sx)
                                 .arg(p.sy)
                                 .arg(qBlue(got) == kNewBlue ? u"new" : u"old")
                                 .arg(qRed(got) / 12)
                                 .arg(qGreen(got) / 15)));
        }
    }
}

// Step after step the new page only gains ground, and every animated code is really in between
// halfway through.
void TestTransition::newPageGrowsStepByStep()
{
    // At 24 columns the red code wraps, but only blue is read here.
    const QImage oldPage = CodedPage(24, 16, false);
    const QImage newPage = CodedPage(24, 16, true);
    for (QChar code : kAnimatedCodes) {
        const TransitionKind kind = TransitionForCode(code);
        int previous = 0;
        // Every percent from 0 to 100: the count of new pixels may never drop.
        for (int p = 0; p <= 100; ++p) {
            const int n = NewPixels(ComposeTransitionFrame(kind, oldPage, newPage, p));
            QVERIFY2(n >= previous, qPrintable(QStringLiteral("code %1 at %2 %").arg(code).arg(p)));
            previous = n;
        }
        const int half = NewPixels(ComposeTransitionFrame(kind, oldPage, newPage, 50));
        // Halfway, each animated code must show some of each page.
        QVERIFY2(half > 0 && half < 24 * 16, qPrintable(QStringLiteral("code %1").arg(code)));
    }
}

void TestTransition::oldPageOfAnotherSizeOrMissing()
{
    const QImage newPage = CodedPage(20, 16, true);
    // No old page: the new one comes in over black.
    const QImage overBlack = ComposeTransitionFrame(TransitionKind::RevealFromLeft, QImage(), newPage, 50);
    QCOMPARE(overBlack.pixel(15, 3), qRgb(0, 0, 0));
    QCOMPARE(overBlack.pixel(5, 3), newPage.pixel(5, 3));
    // A larger old picture (the background) is fitted to the page.
    QImage big(40, 32, QImage::Format_RGB32);
    big.fill(qRgb(10, 20, 30));
    for (int y = 16; y < 32; ++y)
        for (int x = 20; x < 40; ++x)
            big.setPixel(x, y, qRgb(250, 0, 0)); // the lower right quarter
    // At 0 % only the old page shows, so the 40 × 32 picture scaled to 20 × 16 keeps its top-left
    // fill and its red lower-right quarter in the corners.
    const QImage fitted = ComposeTransitionFrame(TransitionKind::RevealFromLeft, big, newPage, 0);
    QCOMPARE(fitted.size(), QSize(20, 16));
    QCOMPARE(fitted.pixel(0, 0), qRgb(10, 20, 30));
    QCOMPARE(fitted.pixel(19, 15), qRgb(250, 0, 0));
    // Pages in other formats (24-bit BMP pages) give the same frame.
    const QImage rgb888 = newPage.convertToFormat(QImage::Format_RGB888);
    // An RGB888 new page at 100 % must compare equal to the RGB32 original.
    QCOMPARE(ComposeTransitionFrame(TransitionKind::PushUp, QImage(), rgb888, 100), newPage);
    // Without a new page there is no frame.
    QVERIFY(ComposeTransitionFrame(TransitionKind::PushUp, big, QImage(), 50).isNull());
}

void TestTransition::ledDots()
{
    // Pitch shrinks as the card grows: 8, 5 and 2 for these sizes.
    QCOMPARE(qv::LedPitchFor({64, 16}), 8);
    QCOMPARE(qv::LedPitchFor({256, 32}), 5);
    QCOMPARE(qv::LedPitchFor({1024, 64}), 2);

    QImage lit(2, 1, QImage::Format_RGB32);
    lit.setPixel(0, 0, qRgb(255, 0, 0));
    lit.setPixel(1, 0, qRgb(0, 0, 0));
    // At pitch 8 each LED takes an 8 × 8 cell, so a 2 × 1 page gives 16 × 8; the last column and
    // row of each cell are gap, and the cell corner lies outside the round dot.
    const QImage dots = qv::RenderLedDots(lit, 8);
    QCOMPARE(dots.size(), QSize(16, 8));
    QCOMPARE(dots.pixel(3, 3), qRgb(255, 0, 0));       // inside the lit LED
    QCOMPARE(dots.pixel(11, 4), qv::kDarkLed);         // inside the dark LED
    QCOMPARE(dots.pixel(7, 3), qRgb(0, 0, 0));         // gap between the LEDs
    QCOMPARE(dots.pixel(3, 7), qRgb(0, 0, 0));         // gap below
    QCOMPARE(dots.pixel(0, 0), qRgb(0, 0, 0));         // the dots are round
    // Each cell is 2 × 2 with the LED in its top-left pixel: (0,0) lit, (1,0) gap, (2,0) the dark
    // LED.
    const QImage smallest = qv::RenderLedDots(lit, 1); // taken as 2: one pixel per LED plus gaps
    QCOMPARE(smallest.size(), QSize(4, 2));
    QCOMPARE(smallest.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(smallest.pixel(1, 0), qRgb(0, 0, 0));
    QCOMPARE(smallest.pixel(2, 0), qv::kDarkLed);
}

void TestTransition::luminanceThreshold()
{
    QImage page(3, 1, QImage::Format_RGB32);
    page.setPixel(0, 0, qRgb(30, 30, 30));
    page.setPixel(1, 0, qRgb(31, 31, 31));
    page.setPixel(2, 0, qRgb(255, 255, 0));
    // Only pixels brighter than the threshold stay lit, keeping their colour; the rest turn black.
    const QImage lit = qv::LuminanceLitPage(page, 30);
    QCOMPARE(lit.pixel(0, 0), qRgb(0, 0, 0)); // exactly the threshold stays dark
    QCOMPARE(lit.pixel(1, 0), qRgb(31, 31, 31));
    QCOMPARE(lit.pixel(2, 0), qRgb(255, 255, 0));
}

void TestTransition::litPageFromPlanes_data()
{
    QTest::addColumn<QByteArray>("planes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("twoColour");
    QTest::addColumn<QPoint>("litAt"); // the one lit LED, or (-1,-1)
    QTest::addColumn<QRgb>("colour");
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0);
    // Bits run high first, 0 lit and 1 dark; a 16 × 1 row is two bytes.
    QTest::addRow("dark page") << QByteArray::fromHex("ffff") << QSize(16, 1) << false << QPoint(-1, -1) << red;
    // 0x7f clears the top bit, x = 0.
    QTest::addRow("(0,0) red") << QByteArray::fromHex("7fff") << QSize(16, 1) << false << QPoint(0, 0) << red;
    // 0xfe clears the lowest bit, x = 7.
    QTest::addRow("(7,0) red") << QByteArray::fromHex("feff") << QSize(16, 1) << false << QPoint(7, 0) << red;
    QTest::addRow("(8,0) red") << QByteArray::fromHex("ff7f") << QSize(16, 1) << false << QPoint(8, 0) << red;
    // At 8 × 2 each row is one byte; row 1 is 0xdf, which clears its third bit, x = 2.
    QTest::addRow("second row") << QByteArray::fromHex("ffdf") << QSize(8, 2) << false << QPoint(2, 1) << red;
    // Two colours take two planes, red first, then green; a dot lit in both shows yellow.
    QTest::addRow("yellow lights both planes")
        << QByteArray::fromHex("7f7f") << QSize(8, 1) << true << QPoint(0, 0) << yellow;
    // Only the second plane is lit at x = 1, so the dot is green.
    QTest::addRow("green plane only") << QByteArray::fromHex("ffbf") << QSize(8, 1) << true << QPoint(1, 0) << green;
}

void TestTransition::litPageFromPlanes()
{
    QFETCH(QByteArray, planes);
    QFETCH(QSize, size);
    QFETCH(bool, twoColour);
    QFETCH(QPoint, litAt);
    QFETCH(QRgb, colour);
    // A single-colour page lights in red.
    const QImage lit = qv::LitPageFromPlanes(planes, size.width(), size.height(), twoColour);
    QCOMPARE(lit.size(), size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            QCOMPARE(lit.pixel(x, y), QPoint(x, y) == litAt ? colour : qRgb(0, 0, 0));
    // Planes of the wrong length and widths off the byte grid are refused.
    QVERIFY(qv::LitPageFromPlanes(planes + char(0xff), size.width(), size.height(), twoColour).isNull());
    // A width of 12 is not a whole number of bytes, so it is refused.
    QVERIFY(qv::LitPageFromPlanes(planes, 12, 1, false).isNull());
}

// Runs without a GUI application; QImage needs none here.
QTEST_GUILESS_MAIN(TestTransition)
#include "test_transition.moc"
