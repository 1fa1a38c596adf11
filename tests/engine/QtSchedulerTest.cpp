#include "adapters/qt/QtScheduler.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qovane {
namespace {

using testing::waitUntil;

// Runs the event loop for the given time, so a timer that should not fire has had its chance.
void runEventsFor(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

QCoro::Task<> pauseThenMark(Scheduler& scheduler, int milliseconds, std::optional<qint64>& resumedAfterMs) {
    QElapsedTimer clock;
    clock.start();
    co_await scheduler.pause(milliseconds);
    resumedAfterMs = clock.elapsed();
}

// The pause suspends only its coroutine: the caller goes on at once, timers keep firing, and
// the coroutine resumes no earlier than its time.
TEST(QtSchedulerTest, APauseSuspendsOnlyItsCoroutine) {
    constexpr int pauseMs = 60;
    QtScheduler scheduler;
    int firings = 0;
    auto timer = scheduler.createTimer(10, [&] { ++firings; });
    timer->start();
    std::optional<qint64> resumedAfterMs;

    pauseThenMark(scheduler, pauseMs, resumedAfterMs);
    EXPECT_FALSE(resumedAfterMs.has_value()) << "the caller waited";

    ASSERT_TRUE(waitUntil([&] { return resumedAfterMs.has_value(); }));
    EXPECT_GE(*resumedAfterMs, pauseMs);
    EXPECT_GE(firings, 2) << "timers stood still during the pause";
}

TEST(QtSchedulerTest, APauseOnADestroyedSchedulerNeverResumes) {
    auto scheduler = std::make_unique<QtScheduler>();
    std::optional<qint64> resumedAfterMs;
    pauseThenMark(*scheduler, 5, resumedAfterMs);

    scheduler.reset();
    runEventsFor(50);

    EXPECT_FALSE(resumedAfterMs.has_value());
}

// Timed from the restart, the timer fires a whole interval later; on its old registration it
// would fire once the rest of the first interval had passed, 300 ms at most. The time before
// the restart is slept without running events, so the old registration cannot fire in it
// however long a busy machine stretches it, and lateness only moves the firing later.
TEST(QtSchedulerTest, NewIntervalRestartsARunningTimerAndLeavesAStoppedOneStopped) {
    constexpr int intervalMs = 500;
    constexpr int beforeRestartMs = 200;
    QtScheduler scheduler;
    int firings = 0;
    QElapsedTimer sinceRestart;
    qint64 firstFiringAfterRestart = -1;
    auto timer = scheduler.createTimer(intervalMs, [&] {
        if (++firings == 1)
            firstFiringAfterRestart = sinceRestart.elapsed();
    });
    timer->start();
    scheduler.blockFor(beforeRestartMs);

    sinceRestart.start();
    timer->setInterval(intervalMs);
    ASSERT_TRUE(waitUntil([&] { return firings >= 1; }));
    // Above the old registration's rest with room for Qt's coarse timers, which may fire up to
    // 5 % of the interval early.
    EXPECT_GE(firstFiringAfterRestart, intervalMs * 4 / 5);

    timer->stop();
    timer->setInterval(5);
    EXPECT_FALSE(timer->isActive());
    runEventsFor(30);
    EXPECT_EQ(firings, 1);
}

TEST(QtSchedulerTest, HandlerMayDestroyItsOwnTimer) {
    QtScheduler scheduler;
    std::unique_ptr<Timer> timer;
    int total = 0;
    timer = scheduler.createTimer(5, [&timer, &total, increment = std::make_shared<int>(7)] {
        timer.reset();
        total += *increment;
    });
    timer->start();

    ASSERT_TRUE(waitUntil([&] { return total != 0; }));
    // Time for a second firing, had the timer survived.
    runEventsFor(30);

    EXPECT_EQ(total, 7);
}

// The destroyed scheduler's shot is due first, so by the time the survivor's has run, it would
// have run too.
TEST(QtSchedulerTest, SingleShotRunsOnlyWhileItsSchedulerLives) {
    QtScheduler survivor;
    auto destroyed = std::make_unique<QtScheduler>();
    bool survivorRan = false;
    bool destroyedRan = false;
    destroyed->singleShot(5, [&] { destroyedRan = true; });
    survivor.singleShot(20, [&] { survivorRan = true; });

    destroyed.reset();
    EXPECT_TRUE(waitUntil([&] { return survivorRan; }));

    EXPECT_FALSE(destroyedRan);
}

} // namespace
} // namespace qovane
