#include "encode/previewplayer.h"

#include <QTest>

#include <optional>

using qv::PreviewPlayer;
using qv::PreviewStep;

namespace {

// The preview's playing against a simulated clock: a transition lasts `transitionMs` (100 steps of
// the program's speed, 0 for an immediate change), the pause timer fires after its interval.
struct FakeClock
{
    PreviewPlayer player;
    int transitionMs = 0;
    int now = 0;
    std::optional<int> transitionEnd;
    std::optional<int> pauseEnd;
    QList<QPair<int, int>> started; // (time, page) of every page brought in
    QList<bool> overBackground;
    int finishedAt = -1;

    void apply(const PreviewStep& step)
    {
        if (step.stopTransition)
            transitionEnd.reset();
        if (step.stopPauseTimer)
            pauseEnd.reset();
        if (step.loadPage >= 0) {
            started.append({now, step.loadPage});
            overBackground.append(step.overBackground);
            transitionEnd = now + transitionMs;
        }
        if (step.pauseMs >= 0)
            pauseEnd = now + step.pauseMs;
        if (step.finished)
            finishedAt = now;
    }

    // Fires every event due up to `until`, in time order.
    void runUntil(int until)
    {
        for (;;) {
            const bool transitionDue = transitionEnd && *transitionEnd <= until;
            const bool pauseDue = pauseEnd && *pauseEnd <= until;
            if (!transitionDue && !pauseDue)
                break;
            if (transitionDue && (!pauseDue || *transitionEnd <= *pauseEnd)) {
                now = *transitionEnd;
                transitionEnd.reset();
                apply(player.transitionFinished());
            } else {
                now = *pauseEnd;
                pauseEnd.reset();
                apply(player.pauseElapsed());
            }
        }
        now = until;
    }

    // "暂停": only the running transition stops.
    void pressPause() { transitionEnd.reset(); }
};

using Timeline = QList<QPair<int, int>>;

} // namespace

class TestPreviewPlayer : public QObject
{
    Q_OBJECT
private slots:
    void playingOrder_data();
    void playingOrder();
    void pageNumber();
    void pauseDuringThePauseStillBringsTheNextPage();
    void pauseDuringATransitionHaltsPlaying();
    void replayStartsOverAndDropsAPendingPause();
    void emptyListPlaysNothing();
};

void TestPreviewPlayer::playingOrder_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("stay");
    QTest::addColumn<int>("transitionMs");
    QTest::addColumn<Timeline>("expected");
    QTest::addColumn<int>("finishedAt");

    QTest::addRow("3 pages, stay 1, immediate") << 3 << 1 << 0 << Timeline{{0, 0}, {200, 1}, {400, 2}} << 400;
    QTest::addRow("3 pages, stay 1, speed 5") << 3 << 1 << 500 << Timeline{{0, 0}, {700, 1}, {1400, 2}} << 1900;
    QTest::addRow("1 page plays once") << 1 << 5 << 300 << Timeline{{0, 0}} << 300;
    QTest::addRow("stay 0 goes straight on") << 2 << 0 << 100 << Timeline{{0, 0}, {100, 1}} << 200;
    QTest::addRow("negative stay counts as 0") << 2 << -3 << 100 << Timeline{{0, 0}, {100, 1}} << 200;
    QTest::addRow("stay 255") << 2 << 255 << 0 << Timeline{{0, 0}, {51000, 1}} << 51000;
}

void TestPreviewPlayer::playingOrder()
{
    QFETCH(int, pages);
    QFETCH(int, stay);
    QFETCH(int, transitionMs);
    QFETCH(Timeline, expected);
    QFETCH(int, finishedAt);

    FakeClock clock;
    clock.transitionMs = transitionMs;
    clock.player.setPageCount(pages);
    clock.player.setStay(stay);
    clock.apply(clock.player.replay());
    clock.runUntil(1000000);
    QCOMPARE(clock.started, expected);
    QCOMPARE(clock.finishedAt, finishedAt);
    QCOMPARE(clock.player.position(), 0);
    QVERIFY(!clock.pauseEnd);
    // The first page comes in over the background, the following ones over the page before.
    QCOMPARE(clock.overBackground.first(), true);
    QVERIFY(!clock.overBackground.mid(1).contains(true));
}

void TestPreviewPlayer::pageNumber()
{
    FakeClock clock;
    clock.transitionMs = 100;
    clock.player.setPageCount(3);
    clock.player.setStay(10); // 2 s pauses
    clock.apply(clock.player.replay());
    clock.runUntil(500); // page 0 is in, the pause runs
    QCOMPARE(clock.player.position(), 1);

    // Beyond the list: nothing at all happens, the pause still runs.
    const PreviewStep none = clock.player.pageNumberEntered(5);
    QCOMPARE(none.loadPage, -1);
    QVERIFY(!none.stopTransition && !none.stopPauseTimer);
    QVERIFY(clock.player.pageNumberEntered(3).loadPage == -1);
    QVERIFY(clock.player.pageNumberEntered(-1).loadPage == -1);
    QCOMPARE(clock.player.position(), 1);

    // Page 2 (the third page) comes in at once, the pause is dropped, and it is the last page.
    clock.apply(clock.player.pageNumberEntered(2));
    QCOMPARE(clock.started.last(), qMakePair(500, 2));
    QCOMPARE(clock.overBackground.last(), true);
    QVERIFY(!clock.pauseEnd);
    clock.runUntil(100000);
    QCOMPARE(clock.started.size(), 2);
    QCOMPARE(clock.finishedAt, 600);
    QCOMPARE(clock.player.position(), 0);
}

void TestPreviewPlayer::pauseDuringThePauseStillBringsTheNextPage()
{
    FakeClock clock;
    clock.transitionMs = 100;
    clock.player.setPageCount(2);
    clock.player.setStay(1);
    clock.apply(clock.player.replay());
    clock.runUntil(150);
    clock.pressPause();
    clock.runUntil(10000);
    QCOMPARE(clock.started, (Timeline{{0, 0}, {300, 1}}));
    QCOMPARE(clock.finishedAt, 400);
}

void TestPreviewPlayer::pauseDuringATransitionHaltsPlaying()
{
    FakeClock clock;
    clock.transitionMs = 500;
    clock.player.setPageCount(3);
    clock.player.setStay(1);
    clock.apply(clock.player.replay());
    clock.runUntil(250);
    clock.pressPause();
    clock.runUntil(100000);
    QCOMPARE(clock.started, (Timeline{{0, 0}}));
    QCOMPARE(clock.finishedAt, -1);
    // Replay gets it going again from the start.
    clock.apply(clock.player.replay());
    clock.runUntil(200000);
    QCOMPARE(clock.started.size(), 4);
    QCOMPARE(clock.finishedAt, 100000 + 3 * 500 + 2 * 200);
}

void TestPreviewPlayer::replayStartsOverAndDropsAPendingPause()
{
    FakeClock clock;
    clock.transitionMs = 100;
    clock.player.setPageCount(3);
    clock.player.setStay(5); // 1 s pauses
    clock.apply(clock.player.replay());
    clock.runUntil(600); // page 0 in, pause until 1100
    clock.apply(clock.player.replay());
    QCOMPARE(clock.player.position(), 0);
    QVERIFY(!clock.pauseEnd);
    clock.runUntil(100000);
    QCOMPARE(clock.started, (Timeline{{0, 0}, {600, 0}, {1700, 1}, {2800, 2}}));

    // A new list also starts at its first page.
    clock.player.setPageCount(4);
    QCOMPARE(clock.player.position(), 0);
}

void TestPreviewPlayer::emptyListPlaysNothing()
{
    FakeClock clock;
    clock.player.setPageCount(0);
    clock.player.setStay(1);
    const PreviewStep step = clock.player.replay();
    QCOMPARE(step.loadPage, -1);
    clock.apply(step);
    const PreviewStep after = clock.player.transitionFinished();
    QCOMPARE(after.pauseMs, -1);
    QVERIFY(!after.finished);
    QCOMPARE(clock.player.pauseElapsed().loadPage, -1);
    QCOMPARE(clock.player.position(), 0);
}

QTEST_GUILESS_MAIN(TestPreviewPlayer)
#include "test_previewplayer.moc"
