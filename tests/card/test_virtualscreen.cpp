#include "card/ledplayer.h"
#include "card/virtualcard.h"
#include "card/virtualscreen.h"
#include "cardframes.h"

#include <QTest>

using namespace cardtest;

class TestVirtualScreen : public QObject
{
    Q_OBJECT
private slots:
    void showsEachLedAsAVisibleDot();
};

void TestVirtualScreen::showsEachLedAsAVisibleDot()
{
    qv::VirtualCard card;
    card.feed(frame('G', hex("020230303130300a0030"))); // 16 x 16, single colour
    qv::TVirtualScreen window(&card);
    window.player()->setRunning(false);
    QCOMPARE(window.objectName(), QStringLiteral("TVirtualScreen"));
    QCOMPARE(window.windowTitle(), QStringLiteral("虚拟显示屏"));
    QCOMPARE(window.sizeHint(), QSize(96, 96));

    // Only the LED at column 2, row 1 is lit.
    QByteArray planes(32, char(0xFF));
    planes[2] = char(0xDF);
    card.feed(programFrame(0, 1, planes));
    window.resize(160, 160);
    QCOMPARE(window.dotSize(), 10);
    const QImage shot = window.grab().toImage();
    auto centre = [&](int x, int y) { return QColor(shot.pixel(x * 10 + 5, y * 10 + 5)); };
    QCOMPARE(centre(2, 1), QColor(232 * 255 / 250, 0, 0)); // at the card's default brightness
    QCOMPARE(centre(1, 1).red() < 100, true);
    QCOMPARE(centre(3, 1).red() < 100, true);
    QCOMPARE(centre(2, 0).red() < 100, true);
    // Dots are separate: the cell's corner is background, not LED.
    QCOMPARE(QColor(shot.pixel(20, 10)).red() < 100, true);

    card.feed(frame('U', hex("31fa00000000000000000000")));
    QCOMPARE(QColor(window.grab().toImage().pixel(25, 15)), QColor(Qt::red));
    card.feed(frame('K', "2"));
    QCOMPARE(QColor(window.grab().toImage().pixel(25, 15)).red() < 100, true);
}

QTEST_MAIN(TestVirtualScreen)
#include "test_virtualscreen.moc"
