#include "card/ledplayer.h"
#include "card/ledrenderer.h"
#include "card/virtualcard.h"
#include "cardframes.h"
#include "encode/playrule.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTest>

using namespace cardtest;
namespace led = qv::led;

namespace {

// Encodes an image the way the application does before sending: red byte above the threshold
// lights the red plane, green byte the green plane, leftmost pixel in bit 7, 0 = lit.
QByteArray encodePlanes(const QImage& image, bool twoColour)
{
    const int w = image.width(), h = image.height(), p = w * h / 8;
    QByteArray out(twoColour ? 2 * p : p, char(0xFF));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            const int i = w / 8 * y + x / 8;
            if (qRed(c) > 127)
                out[i] = char(out[i] & ~(0x80 >> (x % 8)));
            if (twoColour && qGreen(c) > 127)
                out[p + i] = char(out[p + i] & ~(0x80 >> (x % 8)));
        }
    return out;
}

struct Lit
{
    int count = 0;
    QRect box;
    QSet<QRgb> colours;
};

Lit litPixels(const QImage& image)
{
    Lit lit;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == led::kDark)
                continue;
            ++lit.count;
            lit.box |= QRect(x, y, 1, 1);
            lit.colours.insert(c);
        }
    return lit;
}

QImage dark(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(led::kDark);
    return image;
}

} // namespace

class TestLedRenderer : public QObject
{
    Q_OBJECT
private slots:
    void planesLightExactlyTheirBits();
    void randomPagesSurviveTheRoundTrip();
    void textUsesTheCardFontAndColour();
    void clockShowsTheCardTime();
    void playerRunsSlotsInOrderWithStayTimes();
    void playerGoesDarkWhenScreenOffOrPoweredDown();
};

void TestLedRenderer::planesLightExactlyTheirBits()
{
    // Single colour 16 x 2: (0,0) from 0x7F, (15,1) from 0xFE; byte index (width / 8) * y + x / 8.
    QImage expected = dark(16, 2);
    expected.setPixel(0, 0, led::kRed);
    expected.setPixel(15, 1, led::kRed);
    QCOMPARE(led::RenderPlanes(hex("7fffff fe"), 16, 2, false), expected);

    // Two colours 8 x 1: red plane lights x 0 and 1, green plane x 1 and 2.
    expected = dark(8, 1);
    expected.setPixel(0, 0, led::kRed);
    expected.setPixel(1, 0, led::kYellow);
    expected.setPixel(2, 0, led::kGreen);
    QCOMPARE(led::RenderPlanes(hex("3f9f"), 8, 1, true), expected);

    // The green plane of a two-colour page on a single-colour panel is not shown.
    expected = dark(8, 1);
    expected.setPixel(0, 0, led::kRed);
    expected.setPixel(1, 0, led::kRed);
    QCOMPARE(led::RenderPlanes(hex("3f9f"), 8, 1, false), expected);

    // Data for a smaller geometry leaves the missing rows dark, never reads past the data.
    expected = dark(8, 3);
    for (int x = 0; x < 8; ++x)
        expected.setPixel(x, 0, led::kRed);
    QCOMPARE(led::RenderPlanes(hex("00"), 8, 3, false), expected);
}

void TestLedRenderer::randomPagesSurviveTheRoundTrip()
{
    QRandomGenerator random(42);
    const QRgb palette[] = {led::kDark, led::kRed, led::kGreen, led::kYellow};
    for (bool two : {false, true}) {
        QImage page = dark(64, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x)
                page.setPixel(x, y, palette[random.bounded(two ? 4 : 2)]);
        QCOMPARE(led::RenderPlanes(encodePlanes(page, two), 64, 16, two), page);
    }
}

void TestLedRenderer::textUsesTheCardFontAndColour()
{
    const QList<QImage> small = led::RenderText(QByteArray("8"), 64, 16, '0', led::kGreen);
    QCOMPARE(small.size(), 1);
    QCOMPARE(small.first().size(), QSize(64, 16));
    const Lit s = litPixels(small.first());
    QVERIFY(s.count > 10);
    QCOMPARE(s.colours, QSet<QRgb>{led::kGreen});

    const QList<QImage> big = led::RenderText(QByteArray("8"), 64, 32, '1', led::kRed);
    const Lit b = litPixels(big.first());
    QVERIFY2(b.box.height() > 16 && b.box.height() <= 32, qPrintable(QString::number(b.box.height())));
    QVERIFY(s.box.height() <= 16);

    // Chinese characters draw with the CJK face, not as empty boxes of a fallback.
    const Lit cjk =
        litPixels(led::RenderText(QStringEncoder("GBK").encode(QStringLiteral("中")), 16, 16, '0', led::kRed).first());
    QVERIFY(cjk.count > 20);
    QVERIFY(cjk.box.width() >= 10);

    // Lines break at CR LF and at the panel width; each screen holds height / dots lines.
    QCOMPARE(led::RenderText(QByteArray("A\r\nB"), 64, 16, '0', led::kRed).size(), 2);
    QCOMPARE(led::RenderText(QByteArray("A\r\nB"), 64, 32, '0', led::kRed).size(), 1);
    QCOMPARE(led::RenderText(QByteArray("ABCDEFGHIJKLMNOPQRST"), 64, 16, '0', led::kRed).size(), 3);

    // A single-colour panel shows any text colour in red.
    qv::CardPage page;
    page.data = "Hi";
    page.colour = '2';
    qv::CardScreenParams single;
    QCOMPARE(litPixels(led::RenderPage(page, single).first()).colours, QSet<QRgb>{led::kRed});
    qv::CardScreenParams twoColour;
    twoColour.colour = '1';
    QCOMPARE(litPixels(led::RenderPage(page, twoColour).first()).colours, QSet<QRgb>{led::kGreen});
}

void TestLedRenderer::clockShowsTheCardTime()
{
    qv::ClockDisplay display;
    display.format = '1';
    display.colour = '3';
    const QDateTime t(QDate(2024, 3, 5), QTime(12, 34, 56));
    const QImage a = led::RenderClock(t, display, 64, 16, true);
    const Lit lit = litPixels(a);
    QVERIFY(lit.count > 30);
    QCOMPARE(lit.colours, QSet<QRgb>{led::kYellow});
    QVERIFY(a != led::RenderClock(t.addSecs(1), display, 64, 16, true));
    display.format = '2';
    const Lit twoLines = litPixels(led::RenderClock(t, display, 96, 32, true));
    QVERIFY(twoLines.box.top() < 16 && twoLines.box.bottom() >= 16);
}

void TestLedRenderer::playerRunsSlotsInOrderWithStayTimes()
{
    qv::VirtualCard card;
    qv::LedPlayer player(&card);
    player.setRunning(false);
    QCOMPARE(player.currentSlot(), -1);
    QCOMPARE(litPixels(player.image()).count, 0);

    QImage picture = dark(64, 32);
    picture.setPixel(3, 4, led::kRed);
    card.feed(programFrame(9, 0, "nine", 1, 1, 1, '1', '0', 2));
    card.feed(programFrame(5, 1, encodePlanes(picture, false), 1, 1, 1, '1', '0', 7));
    card.feed(programFrame(2, 0, "two", 1, 1, 1, '1', '0', 0));
    card.feed(frame('I', hex("31313131313134313000000000"))); // clock on, stay 4

    QList<int> order;
    QList<int> stays;
    for (int i = 0; i < player.sceneCount(); ++i) {
        order << player.currentSlot();
        stays << player.stayMs();
        if (player.currentSlot() == 5)
            QCOMPARE(player.image(), picture);
        player.advance();
    }
    // New pages do not restart the loop: it goes on from slot 9, shown since the first block.
    QCOMPARE(order, (QList<int>{9, -1, 2, 5}));
    QCOMPARE(stays, (QList<int>{2000, 4000, qv::kFlashStayMs, 7000})); // a stay of 0 is a short flash
    QCOMPARE(player.currentSlot(), 9);                                 // and round again

    card.feed(frame('D', hex("0205")));
    QCOMPARE(player.sceneCount(), 2);
    QCOMPARE(player.currentSlot(), 9);
}

void TestLedRenderer::playerGoesDarkWhenScreenOffOrPoweredDown()
{
    qv::VirtualCard card;
    QDateTime host(QDate(2024, 3, 5), QTime(13, 0));
    card.setTimeSource([&host] { return host; });
    qv::LedPlayer player(&card);
    player.setRunning(false);
    card.feed(programFrame(0, 0, "ON"));
    QVERIFY(litPixels(player.image()).count > 0);

    QCOMPARE(player.brightnessLevel(), 232);
    card.feed(frame('U', hex("33061ef8130046ffffffffffff"))); // 06:30 level 248, 19:00 level 70
    QCOMPARE(player.brightnessLevel(), 248);
    host.setTime(QTime(3, 0));
    QCOMPARE(player.brightnessLevel(), 70); // the evening segment lasts through the night
    host.setTime(QTime(13, 0));

    card.feed(frame('K', "2"));
    QCOMPARE(litPixels(player.image()).count, 0);
    card.feed(frame('K', "1"));
    QVERIFY(litPixels(player.image()).count > 0);

    card.feed(frame('O', hex("3108000c0000000000"))); // on 08:00 to 12:00 only
    QCOMPARE(litPixels(player.image()).count, 0);
    host.setTime(QTime(9, 30));
    card.feed(frame('g', hex("ff")));
    player.advance();
    QVERIFY(litPixels(player.image()).count > 0);
}

QTEST_MAIN(TestLedRenderer)
#include "test_ledrenderer.moc"
