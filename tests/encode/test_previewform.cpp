#include "encode/ledview.h"
#include "encode/ui/pictureshow.h"
#include "encode/playrule.h"
#include "encode/ui/previewform.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using qv::PictureShow;
using qv::PreviewWindow;

namespace {

// Pages of a 16 × 8 card, each in its own colour with one dim pixel the LED view leaves dark.
QList<QImage> Pages(int count)
{
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255)};
    QList<QImage> pages;
    for (int i = 0; i < count; ++i) {
        QImage page(16, 8, QImage::Format_RGB32);
        page.fill(colours[i % 4]);
        page.setPixel(0, 0, qRgb(20, 20, 20));
        pages.append(page);
    }
    return pages;
}

} // namespace

class TestPreviewForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlsByName();
    void playsEveryPageInALoop();
    void handOffStepByStep();
    void immediateCodeShowsThePageAtOnce();
    void pauseDuringThePauseStillBringsTheNextPage();
    void pauseDuringATransitionFreezesTheFrame();
    void pageNumberJumpsOrIgnoresAPageBeyondTheList();
    void replayStartsOverAndNewPagesDropThePause();
    void ledViewShowsEachLed();
    void pictureCanBeDragged();
    void emptyListShowsTheBackground();
    void closingStopsPlaying();
    void missingBackgroundShowsBlack();
    void fitsTheScreenAndFollowsItsSize();

private:
    QWidget* m_main = nullptr;
    PreviewWindow* m_form = nullptr;
};

void TestPreviewForm::init()
{
    m_main = new QWidget;
    m_main->resize(800, 600);
    m_main->show();
    m_form = new PreviewWindow(m_main);
}

void TestPreviewForm::cleanup()
{
    delete m_main; // owns the preview
    m_main = nullptr;
    m_form = nullptr;
}

void TestPreviewForm::controlsByName()
{
    QCOMPARE(m_form->objectName(), QStringLiteral("Tpreviewf"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("预览"));
    QVERIFY(m_form->isWindow());
    QVERIFY(m_form->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(m_form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->text(), QStringLiteral("重播"));
    QCOMPARE(m_form->findChild<QPushButton*>(QStringLiteral("RzBitBtn1"))->text(), QStringLiteral("暂停"));
    QVERIFY(m_form->findChild<QSpinBox*>(QStringLiteral("RzNumericEdit1")));
    QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("RzLabel1"))->text(),
             QStringLiteral("注:部分显示方式,边框效果及退出效果\n暂未做预览效果,以翻页效果替代"));
    QCOMPARE(m_form->findChild<QCheckBox*>(QStringLiteral("LedSwitch"))->text(), QStringLiteral("LED"));

    auto* picture = m_form->findChild<PictureShow*>(QStringLiteral("PicShow1"));
    QVERIFY(picture);
    QCOMPARE(picture->geometry(), QRect(10, 10, 512, 64));
    // The background comes from the resources: an all-black picture.
    const QImage background = picture->background();
    QCOMPARE(background.size(), QSize(512, 64));
    QCOMPARE(background.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(background.pixel(511, 63), qRgb(0, 0, 0));
    QCOMPARE(m_form->palette().color(QPalette::Window), QColor(166, 202, 240));
}

void TestPreviewForm::playsEveryPageInALoop()
{
    const QList<QImage> pages = Pages(3);
    QSignalSpy started(m_form, &PreviewWindow::pageStarted);
    QSignalSpy looped(m_form, &PreviewWindow::loopCompleted);
    QElapsedTimer clock;
    QList<qint64> times;
    connect(m_form, &PreviewWindow::pageStarted, this, [&] { times.append(clock.elapsed()); });
    // What is in view and painted when the last page's stay runs out.
    QImage frameAtLoop;
    QImage paintedAtLoop;
    connect(m_form, &PreviewWindow::loopCompleted, this, [&] {
        frameAtLoop = m_form->pictureShow->currentFrame();
        paintedAtLoop = m_form->pictureShow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
    clock.start();
    m_form->play(pages, QLatin1Char('7'), 1, 0);

    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->pictureShow->size(), QSize(16, 8));
    QCOMPARE(m_form->pictureShow->transition(), qv::TransitionKind::RevealFromLeft);
    QCOMPARE(m_form->speed(), 1);
    QCOMPARE(m_form->stay(), 0);
    QVERIFY(looped.wait(10000));
    // The last page stayed in view to the end of its stay; the stretch to the control is one to one.
    QCOMPARE(frameAtLoop, pages.at(2));
    QCOMPARE(paintedAtLoop, pages.at(2));
    // Then the first page comes in again, over the background, and plays on.
    QCOMPARE(started.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(started.at(i).at(0).toInt(), i % 3);
    QCOMPARE(m_form->position(), 0);
    QVERIFY(m_form->pictureShow->isBusy());
    QVERIFY(m_form->pictureShow->progress() < 100);
    // Each page follows the previous one after its 100 steps of 1 ms and the stay of a flash.
    for (int i = 1; i < 4; ++i)
        QVERIFY2(times.at(i) - times.at(i - 1) >= 100 + qv::ScreenStayMs(0) - 5,
                 qPrintable(QString::number(times.at(i) - times.at(i - 1))));
    QVERIFY(looped.wait(10000));
    QCOMPARE(started.size(), 7);
}

// An editor that follows the hand-off one step at a time gets the same playing as with play().
void TestPreviewForm::handOffStepByStep()
{
    const QList<QImage> pages = Pages(3);
    QSignalSpy started(m_form, &PreviewWindow::pageStarted);
    QSignalSpy looped(m_form, &PreviewWindow::loopCompleted);
    QImage frameAtLoop;
    connect(m_form, &PreviewWindow::loopCompleted, this, [&] { frameAtLoop = m_form->pictureShow->currentFrame(); });
    m_form->setPages(pages);
    m_form->stopAnimation();
    m_form->setDisplaySize({16, 8});
    m_form->setEffectCode(QLatin1Char('g'));
    m_form->replayClicked();
    m_form->setSpeed(1);
    m_form->setStay(0);
    m_form->loadPage(0);
    m_form->show();
    m_form->startAnimation();
    QVERIFY(looped.wait(10000));
    QCOMPARE(looped.size(), 1);
    QList<int> order;
    for (const QList<QVariant>& s : started)
        order.append(s.at(0).toInt());
    QCOMPARE(order.mid(order.size() - 4), (QList<int>{0, 1, 2, 0}));
    QVERIFY(!order.mid(0, order.size() - 4).contains(1));
    QCOMPARE(frameAtLoop, pages.at(2));
    QCOMPARE(m_form->position(), 0);
}

void TestPreviewForm::immediateCodeShowsThePageAtOnce()
{
    const QList<QImage> pages = Pages(2);
    QSignalSpy looped(m_form, &PreviewWindow::loopCompleted);
    QImage frameAtLoop;
    connect(m_form, &PreviewWindow::loopCompleted, this, [&] { frameAtLoop = m_form->pictureShow->currentFrame(); });
    // Speed 200 would take 20 s per page if it were animated.
    m_form->play(pages, QLatin1Char('0'), 200, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->pictureShow->currentFrame(), pages.at(0), 100);
    QVERIFY(looped.wait(3000));
    QCOMPARE(frameAtLoop, pages.at(1));
}

void TestPreviewForm::pauseDuringThePauseStillBringsTheNextPage()
{
    const QList<QImage> pages = Pages(2);
    QSignalSpy started(m_form, &PreviewWindow::pageStarted);
    m_form->play(pages, QLatin1Char('2'), 1, 2);
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isPauseTimerActive(), 5000);
    QCOMPARE(m_form->pictureShow->currentFrame(), pages.at(0));
    QTest::mouseClick(m_form->pauseButton, Qt::LeftButton);
    QVERIFY(m_form->isPauseTimerActive());
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 5000);
    QCOMPARE(started.at(1).at(0).toInt(), 1);
}

void TestPreviewForm::pauseDuringATransitionFreezesTheFrame()
{
    const QList<QImage> pages = Pages(3);
    QSignalSpy started(m_form, &PreviewWindow::pageStarted);
    QSignalSpy looped(m_form, &PreviewWindow::loopCompleted);
    m_form->play(pages, QLatin1Char('7'), 20, 0);                       // 2 s per transition
    QTRY_VERIFY_WITH_TIMEOUT(m_form->pictureShow->progress() >= 15, 5000); // 2 of 16 columns in view
    QTest::mouseClick(m_form->pauseButton, Qt::LeftButton);
    const int halted = m_form->pictureShow->progress();
    QVERIFY(halted < 100);
    const QImage frame = m_form->pictureShow->currentFrame();
    QTest::qWait(300);
    QCOMPARE(m_form->pictureShow->progress(), halted);
    QVERIFY(!m_form->pictureShow->isBusy());
    QCOMPARE(m_form->pictureShow->currentFrame(), frame);
    // Partly the new page on the left, still the background on the right.
    QCOMPARE(frame.pixel(1, 4), pages.at(0).pixel(1, 4));
    QCOMPARE(frame.pixel(15, 4), qRgb(0, 0, 0));
    QCOMPARE(started.size(), 1);
    QCOMPARE(looped.size(), 0);
}

void TestPreviewForm::pageNumberJumpsOrIgnoresAPageBeyondTheList()
{
    const QList<QImage> pages = Pages(3);
    QSignalSpy started(m_form, &PreviewWindow::pageStarted);
    m_form->play(pages, QLatin1Char('8'), 1, 100); // 100 s stays
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isPauseTimerActive(), 5000);
    QCOMPARE(m_form->position(), 0);

    m_form->pageSpin->setValue(5);
    QCOMPARE(m_form->position(), 0);
    QVERIFY(m_form->isPauseTimerActive());
    QCOMPARE(started.size(), 1);

    m_form->pageSpin->setValue(2);
    QCOMPARE(m_form->position(), 2);
    QVERIFY(!m_form->isPauseTimerActive());
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.at(1).at(0).toInt(), 2);
    // The third page comes in and stays its time.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isPauseTimerActive(), 5000);
    QCOMPARE(m_form->pictureShow->currentFrame(), pages.at(2));
    QCOMPARE(m_form->position(), 2);
}

void TestPreviewForm::replayStartsOverAndNewPagesDropThePause()
{
    const QList<QImage> pages = Pages(3);
    QSignalSpy started(m_form, &PreviewWindow::pageStarted);
    m_form->play(pages, QLatin1Char('b'), 1, 100);
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isPauseTimerActive(), 5000);

    QTest::mouseClick(m_form->replayButton, Qt::LeftButton);
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.at(1).at(0).toInt(), 0);
    QCOMPARE(m_form->position(), 0);
    QVERIFY(!m_form->isPauseTimerActive());
    // Page 0 comes in over the background again.
    QCOMPARE(m_form->pictureShow->progress(), 0);
    QCOMPARE(m_form->pictureShow->currentFrame().pixel(3, 3), qRgb(0, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isPauseTimerActive(), 5000);

    // An editor hands over a new list while the old one waits in its pause.
    m_form->setPages(Pages(1));
    QVERIFY(!m_form->isPauseTimerActive());
    QCOMPARE(m_form->position(), 0);
}

void TestPreviewForm::ledViewShowsEachLed()
{
    const QList<QImage> pages = Pages(1);
    m_form->setThreshold(30);
    m_form->play(pages, QLatin1Char('1'), 1, 100);
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isPauseTimerActive(), 3000);

    m_form->ledSwitch->click();
    const int pitch = qv::LedPitchFor({16, 8});
    QCOMPARE(pitch, 8);
    QCOMPARE(m_form->pictureShow->size(), QSize(16 * pitch, 8 * pitch));
    QImage painted = m_form->pictureShow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(painted.size(), QSize(128, 64));
    QCOMPARE(painted.pixel(5 * pitch + 3, 2 * pitch + 3), qRgb(255, 0, 0)); // a lit LED
    QCOMPARE(painted.pixel(3, 3), qv::kDarkLed);                            // the dim pixel stays dark
    QCOMPARE(painted.pixel(5 * pitch + 7, 2 * pitch + 3), qRgb(0, 0, 0));   // between two LEDs

    // The caller's conversion decides what lights: here only the left half of the card.
    m_form->setLedConverter([](const QImage& page) {
        QImage lit = page.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < lit.height(); ++y)
            for (int x = lit.width() / 2; x < lit.width(); ++x)
                lit.setPixel(x, y, qRgb(0, 0, 0));
        return lit;
    });
    painted = m_form->pictureShow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(painted.pixel(5 * pitch + 3, 2 * pitch + 3), qRgb(255, 0, 0));
    QCOMPARE(painted.pixel(12 * pitch + 3, 2 * pitch + 3), qv::kDarkLed);

    // Transitions run in the LED view too.
    bool second = false;
    connect(m_form, &PreviewWindow::pageStarted, this, [&](int index) {
        if (index == 1 && !second) {
            second = true;
            m_form->setStay(100); // the second page stays in view
        }
    });
    m_form->play(Pages(2), QLatin1Char('7'), 1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(second && m_form->isPauseTimerActive(), 5000);
    painted = m_form->pictureShow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(painted.pixel(5 * pitch + 3, 2 * pitch + 3), qRgb(0, 255, 0));

    m_form->ledSwitch->click();
    QCOMPARE(m_form->pictureShow->size(), QSize(16, 8));
    QCOMPARE(m_form->pictureShow->displayedImage(), m_form->pictureShow->currentFrame());
}

void TestPreviewForm::pictureCanBeDragged()
{
    m_form->play(Pages(1), QLatin1Char('1'), 1, 0);
    PictureShow* picture = m_form->pictureShow;
    QCOMPARE(picture->pos(), QPoint(10, 10));
    const QPoint grip(4, 4);
    QTest::mousePress(picture, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 12)),
                     picture->mapToGlobal(QPointF(grip + QPoint(30, 12))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(picture, &move);
    QCOMPARE(picture->pos(), QPoint(40, 22));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, grip);

    // Without a button held, moving the mouse leaves it where it is.
    QMouseEvent hover(QEvent::MouseMove, QPointF(10, 10), picture->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &hover);
    QCOMPARE(picture->pos(), QPoint(40, 22));

    // Dragged far out, a corner of 16 pixels stays inside the window to take hold of again.
    QTest::mousePress(picture, Qt::LeftButton, {}, grip);
    const QPoint far = grip - QPoint(1000, 1000);
    QMouseEvent away(QEvent::MouseMove, QPointF(far), picture->mapToGlobal(QPointF(far)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(picture, &away);
    QCOMPARE(picture->pos(), QPoint(16 - picture->width(), 16 - picture->height()));
}

void TestPreviewForm::emptyListShowsTheBackground()
{
    QSignalSpy started(m_form, &PreviewWindow::pageStarted);
    m_form->play({}, QLatin1Char('7'), 1, 1);
    QTest::qWait(50);
    QCOMPARE(started.size(), 0);
    QVERIFY(!m_form->isPauseTimerActive());
    QVERIFY(!m_form->pictureShow->isBusy());
    QCOMPARE(m_form->pictureShow->currentFrame().pixel(0, 0), qRgb(0, 0, 0));
    // Replay and the page number do nothing either.
    QTest::mouseClick(m_form->replayButton, Qt::LeftButton);
    m_form->pageSpin->setValue(1);
    m_form->pageSpin->setValue(0);
    QCOMPARE(started.size(), 0);
}

void TestPreviewForm::closingStopsPlaying()
{
    QSignalSpy started(m_form, &PreviewWindow::pageStarted);
    m_form->play(Pages(3), QLatin1Char('5'), 1, 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isPauseTimerActive(), 5000);
    m_form->close();
    QVERIFY(!m_form->isVisible());
    QVERIFY(!m_form->isPauseTimerActive());
    QTest::qWait(400);
    QCOMPARE(started.size(), 1);
    // Shown again, it plays from the first page.
    m_form->show();
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.at(1).at(0).toInt(), 0);
    QVERIFY(m_form->pictureShow->isBusy());
}

void TestPreviewForm::missingBackgroundShowsBlack()
{
    PictureShow bare;
    bare.resize(8, 4);
    bare.setBackground(QImage());
    bare.clear();
    QImage black(8, 4, QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(bare.currentFrame(), black);
}

// A wide card's LED view opens inside the screen and follows the window's size in whole screen
// pixels a LED, down to one.
void TestPreviewForm::fitsTheScreenAndFollowsItsSize()
{
    QImage page(128, 32, QImage::Format_RGB32);
    page.fill(qRgb(255, 0, 0));
    m_form->setLedView(true);
    m_form->play({page}, QLatin1Char('1'), 1, 100);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    const QRect screen = m_form->screen()->availableGeometry();
    QVERIFY2(screen.contains(m_form->frameGeometry()), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                                       .arg(m_form->frameGeometry().width())
                                                                       .arg(m_form->frameGeometry().height())
                                                                       .arg(m_form->frameGeometry().x())
                                                                       .arg(m_form->frameGeometry().y())));
    // Whole pixels a LED, as many as the room takes: one more would not fit. Returns the pitch,
    // or sets `fault`.
    QString fault;
    const auto checkFits = [&](const char* where) -> int {
        const QSize shown = m_form->pictureShow->size();
        const int pitch = shown.width() / 128;
        // The picture's room: the window's width, the height above the buttons, less its margins.
        const QSize room(m_form->width() - 20, m_form->replayButton->y() - 20);
        if (pitch < 1 || shown != QSize(128 * pitch, 32 * pitch))
            fault = QStringLiteral("%1: not whole LEDs: %2x%3").arg(where).arg(shown.width()).arg(shown.height());
        else if (m_form->pictureShow->ledPitch() != pitch)
            fault = QStringLiteral("%1: LEDs drawn at %2, shown at %3").arg(where).arg(m_form->pictureShow->ledPitch()).arg(pitch);
        else if (!m_form->rect().contains(m_form->pictureShow->geometry()))
            fault = QStringLiteral("%1: the picture leaves the window").arg(where);
        else if (128 * (pitch + 1) <= room.width() && 32 * (pitch + 1) <= room.height())
            fault = QStringLiteral("%1: pitch %2 leaves room for more").arg(where).arg(pitch);
        return pitch;
    };
    const int opened = checkFits("opened");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(opened <= qv::LedPitchFor({128, 32}));

    // Smaller than the picture wanted: fewer pixels a LED, at least one; the LEDs drawn at it.
    m_form->resize(m_form->minimumSizeHint());
    QTRY_COMPARE(m_form->pictureShow->size().width() % 128, 0);
    const int small = checkFits("shrunk");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(small < opened);
    QCOMPARE(m_form->pictureShow->grab().size(), QSize(128 * small, 32 * small));

    // Larger again: the pitch grows back.
    m_form->resize(QSize(128 * opened + 20, m_form->height() + 32 * (opened - small)));
    QTRY_VERIFY(m_form->pictureShow->size().width() > 128 * small);
    checkFits("grown");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_MAIN(TestPreviewForm)
#include "test_previewform.moc"
