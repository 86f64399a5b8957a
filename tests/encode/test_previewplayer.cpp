#include "encode/playrule.h"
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
    QList<int> loops; // times at which the last page's stay ran out

    void apply(const PreviewStep& step)
    {
        if (step.stopTransition)
            transitionEnd.reset();
        if (step.stopPauseTimer)
            pauseEnd.reset();
        if (step.loopCompleted)
            loops.append(now);
        if (step.loadPage >= 0) {
            started.append({now, step.loadPage});
            overBackground.append(step.overBackground);
            transitionEnd = now + transitionMs;
        }
        if (step.pauseMs >= 0)
            pauseEnd = now + step.pauseMs;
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
    void playsLikeTheCard_data();
    void playsLikeTheCard();
    void pageNumber();
    void pauseDuringThePauseStillBringsTheNextPage();
    void pauseDuringATransitionHaltsPlaying();
    void replayStartsOverAndDropsAPendingPause();
    void emptyListPlaysNothing();
};

// Each page stays its stay time in seconds after it has come in; after the last page the first
// comes in again over the background, as the card starts the program over.
void TestPreviewPlayer::playsLikeTheCard_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("stay");
    QTest::addColumn<int>("transitionMs");
    QTest::addColumn<Timeline>("expected"); // up to and including the first page of the second round
    QTest::addColumn<QList<bool>>("overBackground");

    QTest::addRow("3 pages, stay 1, immediate")
        << 3 << 1 << 0 << Timeline{{0, 0}, {1000, 1}, {2000, 2}, {3000, 0}} << QList<bool>{true, false, false, true};
    QTest::addRow("3 pages, stay 1, speed 5")
        << 3 << 1 << 500 << Timeline{{0, 0}, {1500, 1}, {3000, 2}, {4500, 0}} << QList<bool>{true, false, false, true};
    QTest::addRow("stay 5, as the editor starts")
        << 2 << 5 << 100 << Timeline{{0, 0}, {5100, 1}, {10200, 0}} << QList<bool>{true, false, true};
    QTest::addRow("1 page comes in again") << 1 << 5 << 300 << Timeline{{0, 0}, {5300, 0}} << QList<bool>{true, true};
    QTest::addRow("stay 0 is a short flash")
        << 2 << 0 << 100 << Timeline{{0, 0}, {300, 1}, {600, 0}} << QList<bool>{true, false, true};
    QTest::addRow("negative stay counts as 0")
        << 2 << -3 << 100 << Timeline{{0, 0}, {300, 1}, {600, 0}} << QList<bool>{true, false, true};
    QTest::addRow("stay 255") << 2 << 255 << 0 << Timeline{{0, 0}, {255000, 1}, {510000, 0}}
                              << QList<bool>{true, false, true};
}

void TestPreviewPlayer::playsLikeTheCard()
{
    QFETCH(int, pages);
    QFETCH(int, stay);
    QFETCH(int, transitionMs);
    QFETCH(Timeline, expected);
    QFETCH(QList<bool>, overBackground);

    FakeClock clock;
    clock.transitionMs = transitionMs;
    clock.player.setPageCount(pages);
    clock.player.setStay(stay);
    clock.apply(clock.player.replay());
    const int roundTrip = expected.last().first;
    clock.runUntil(roundTrip);
    QCOMPARE(clock.started, expected);
    QCOMPARE(clock.overBackground, overBackground);
    QCOMPARE(clock.loops, QList<int>{roundTrip});
    QCOMPARE(clock.player.position(), 0);
    // And round again, the same way.
    clock.runUntil(2 * roundTrip);
    QCOMPARE(clock.loops, (QList<int>{roundTrip, 2 * roundTrip}));
    QCOMPARE(clock.started.size(), 2 * expected.size() - 1);
}

void TestPreviewPlayer::pageNumber()
{
    FakeClock clock;
    clock.transitionMs = 100;
    clock.player.setPageCount(3);
    clock.player.setStay(10); // 10 s pauses
    clock.apply(clock.player.replay());
    clock.runUntil(500); // page 0 is in, the pause runs
    QCOMPARE(clock.player.position(), 0);

    // Beyond the list: nothing at all happens, the pause still runs.
    const PreviewStep none = clock.player.pageNumberEntered(5);
    QCOMPARE(none.loadPage, -1);
    QVERIFY(!none.stopTransition && !none.stopPauseTimer);
    QVERIFY(clock.player.pageNumberEntered(3).loadPage == -1);
    QVERIFY(clock.player.pageNumberEntered(-1).loadPage == -1);
    QCOMPARE(clock.player.position(), 0);
    QVERIFY(clock.pauseEnd);

    // Page 2 (the third page) comes in at once over the background, the pause is dropped, and
    // playing goes on from there: after it, the first page starts the next round.
    clock.apply(clock.player.pageNumberEntered(2));
    QCOMPARE(clock.started.last(), qMakePair(500, 2));
    QCOMPARE(clock.overBackground.last(), true);
    QCOMPARE(clock.player.position(), 2);
    QVERIFY(!clock.pauseEnd);
    clock.runUntil(20700);
    QCOMPARE(clock.started, (Timeline{{0, 0}, {500, 2}, {10600, 0}, {20700, 1}}));
    QCOMPARE(clock.loops, QList<int>{10600});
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
    clock.runUntil(1100);
    QCOMPARE(clock.started, (Timeline{{0, 0}, {1100, 1}}));
}

void TestPreviewPlayer::pauseDuringATransitionHaltsPlaying()
{
    FakeClock clock;
    clock.transitionMs = 500;
    clock.player.setPageCount(3);
    clock.player.setStay(0);
    clock.apply(clock.player.replay());
    clock.runUntil(250);
    clock.pressPause();
    clock.runUntil(100000);
    QCOMPARE(clock.started, (Timeline{{0, 0}}));
    QVERIFY(clock.loops.isEmpty());
    // Replay gets it going again from the start.
    clock.apply(clock.player.replay());
    const int round = 3 * 500 + 3 * qv::ScreenStayMs(0);
    clock.runUntil(100000 + round);
    QCOMPARE(clock.started.size(), 5);
    QCOMPARE(clock.loops, QList<int>{100000 + round});
}

void TestPreviewPlayer::replayStartsOverAndDropsAPendingPause()
{
    FakeClock clock;
    clock.transitionMs = 100;
    clock.player.setPageCount(3);
    clock.player.setStay(1);
    clock.apply(clock.player.replay());
    clock.runUntil(600); // page 0 in, pause until 1100
    clock.apply(clock.player.replay());
    QCOMPARE(clock.player.position(), 0);
    QVERIFY(!clock.pauseEnd);
    clock.runUntil(3900);
    QCOMPARE(clock.started, (Timeline{{0, 0}, {600, 0}, {1700, 1}, {2800, 2}, {3900, 0}}));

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
    const PreviewStep pause = clock.player.pauseElapsed();
    QCOMPARE(pause.loadPage, -1);
    QVERIFY(!pause.loopCompleted);
    QCOMPARE(clock.player.position(), 0);
}

QTEST_GUILESS_MAIN(TestPreviewPlayer)
#include "test_previewplayer.moc"
