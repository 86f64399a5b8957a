/*
 * Checks the window that draws a virtual card's LEDs, and the function that places that window
 * next to another. The first test feeds frames to a card, opens a window on it with its player
 * stopped, and reads pixels from grabbed images to see which dots are lit and how bright. The
 * second test is table-driven: each row gives the anchor window, the usable screen area and the
 * rectangle `PlaceBeside` should return.
 */
#include "card/ledplayer.h"
#include "card/virtualcard.h"
#include "card/ui/virtualscreen.h"
#include "cardframes.h"

#include <QTest>

using namespace cardtest;

class TestVirtualScreen : public QObject
{
    Q_OBJECT
private slots:
    void showsEachLedAsAVisibleDot();
    void placedBesideTheMainWindow_data();
    void placedBesideTheMainWindow();
};

void TestVirtualScreen::showsEachLedAsAVisibleDot()
{
    qv::VirtualCard card;
    card.feed(frame('G', hex("020230303130300a0030"))); // 16 x 16, single colour
    qv::VirtualScreenWindow window(&card);
    window.player()->setRunning(false);
    QCOMPARE(window.objectName(), QStringLiteral("TVirtualScreen"));
    QCOMPARE(window.windowTitle(), QStringLiteral("虚拟显示屏"));
    QCOMPARE(window.sizeHint(), QSize(96, 96));

    // Only the LED at column 2, row 1 is lit.
    QByteArray planes(32, char(0xFF));
    planes[2] = char(0xDF);
    card.feed(programFrame(0, 1, planes));
    window.resize(160, 160);
    // 160 pixels shared among 16 LEDs per side gives 10-pixel dots.
    QCOMPARE(window.dotSize(), 10);
    const QImage shot = window.grab().toImage();
    // Samples the middle of a 10-pixel cell; for example, centre(2, 1) reads pixel (25, 15).
    auto centre = [&](int x, int y) { return QColor(shot.pixel(x * 10 + 5, y * 10 + 5)); };
    // The expected red is computed in integers: 232 * 255 = 59160, and 59160 / 250 = 236.
    QCOMPARE(centre(2, 1), QColor(232 * 255 / 250, 0, 0)); // at the card's default brightness
    QCOMPARE(centre(1, 1).red() < 100, true);
    QCOMPARE(centre(3, 1).red() < 100, true);
    QCOMPARE(centre(2, 0).red() < 100, true);
    // Dots are separate: the cell's corner is background, not LED.
    QCOMPARE(QColor(shot.pixel(20, 10)).red() < 100, true);

    card.feed(frame('U', hex("31fa00000000000000000000")));
    // (25, 15) is the centre of the one lit LED, read again after each frame.
    QCOMPARE(QColor(window.grab().toImage().pixel(25, 15)), QColor(Qt::red));
    card.feed(frame('K', "2"));
    QCOMPARE(QColor(window.grab().toImage().pixel(25, 15)).red() < 100, true);
}

void TestVirtualScreen::placedBesideTheMainWindow_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");
    // A 128 x 32 panel: 768 x 192 at its preferred dots, 384 x 96 at its smallest.
    const QRect desk(0, 0, 1920, 1040);
    QTest::addRow("room on the right") << QRect(100, 50, 800, 600) << desk << QRect(900, 50, 768, 192);
    // Only 120 pixels are left right of 1800, so the panel ends at the anchor's left edge: 1000 -
    // 768 = 232.
    QTest::addRow("room on the left only") << QRect(1000, 50, 800, 600) << desk << QRect(232, 50, 768, 192);
    // Narrower dots rather than covering the main window; the panel keeps its proportions.
    QTest::addRow("little room on the right") << QRect(0, 50, 1420, 600) << desk << QRect(1420, 50, 500, 125);
    // Centred: (1920 - 768) / 2 = 576 and (1040 - 192) / 2 = 424.
    QTest::addRow("no room: centred over it") << desk << desk << QRect(576, 424, 768, 192);
    // 900 + 192 would pass 1040, so y is pulled up to 1040 - 192 = 848.
    QTest::addRow("kept above the taskbar") << QRect(100, 900, 400, 300) << desk << QRect(500, 848, 768, 192);
    QTest::addRow("second screen") << QRect(1920, 0, 600, 400) << QRect(1920, 0, 1280, 1024)
                                   << QRect(2520, 0, 680, 170);
    QTest::addRow("screen smaller than the panel")
        << QRect(0, 0, 600, 400) << QRect(0, 0, 640, 150) << QRect(0, 0, 640, 150);
    QTest::addRow("main window partly off the screen")
        << QRect(-300, -100, 800, 600) << desk << QRect(500, 0, 768, 192);
}

void TestVirtualScreen::placedBesideTheMainWindow()
{
    QFETCH(QRect, anchor);
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    const QRect got = qv::PlaceBeside(anchor, QSize(768, 192), QSize(384, 96), available);
    QCOMPARE(got, placed);
    // Every row must also land wholly inside the available area.
    QVERIFY(available.contains(got));
}

QTEST_MAIN(TestVirtualScreen)
#include "test_virtualscreen.moc"
