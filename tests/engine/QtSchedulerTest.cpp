#include "adapters/qt/QtScheduler.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace qovane {
namespace {

// QCoreApplication::quit() does nothing unless the main loop runs, as it does in the program, so
// the quit tests run their body inside QCoreApplication::exec().
void runInsideMainLoop(const std::function<void()>& body) {
    QTimer::singleShot(0, qApp, [&body] {
        body();
        // Ends the main loop even when the body's quit went unnoticed.
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
}

qint64 millisecondsTakenBy(const std::function<void()>& action) {
    QElapsedTimer clock;
    clock.start();
    action();
    return clock.elapsed();
}

// Pauses in short slices until `done` holds, so a machine too busy to run the timers on time
// makes the test slower, not wrong; false once the deadline, there only to stop a hang, passes.
bool pauseUntil(QtScheduler& scheduler, const std::function<bool()>& done, int deadlineMs = 10000) {
    const QDeadlineTimer deadline(deadlineMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        scheduler.pauseWithMessages(10);
    }
    return true;
}

// Longer than any test waits for; a pause that ends well before it was ended by the quit.
constexpr int longPauseMs = 20000;

TEST(QtSchedulerTest, RepeatingTimerFiresDuringAPause) {
    QtScheduler scheduler;
    int firings = 0;
    auto timer = scheduler.createTimer(10, [&] { ++firings; });
    timer->start();

    EXPECT_TRUE(pauseUntil(scheduler, [&] { return firings >= 3; })) << firings;
}

TEST(QtSchedulerTest, TimerFiresAgainWhileItsOwnHandlerPauses) {
    QtScheduler scheduler;
    int firings = 0;
    std::optional<int> firingsDuringFirstHandlersPause;
    auto timer = scheduler.createTimer(10, [&] {
        if (++firings == 1) {
            pauseUntil(scheduler, [&] { return firings >= 3; });
            firingsDuringFirstHandlersPause = firings - 1;
        }
    });
    timer->start();

    ASSERT_TRUE(pauseUntil(scheduler, [&] { return firingsDuringFirstHandlersPause.has_value(); }));
    EXPECT_GE(*firingsDuringFirstHandlersPause, 2);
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
    ASSERT_TRUE(pauseUntil(scheduler, [&] { return firings >= 1; }));
    // Above the old registration's rest with room for Qt's coarse timers, which may fire up to
    // 5 % of the interval early.
    EXPECT_GE(firstFiringAfterRestart, intervalMs * 4 / 5);

    timer->stop();
    timer->setInterval(5);
    EXPECT_FALSE(timer->isActive());
    scheduler.pauseWithMessages(30);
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

    ASSERT_TRUE(pauseUntil(scheduler, [&] { return total != 0; }));
    // Time for a second firing, had the timer survived.
    scheduler.pauseWithMessages(30);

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
    EXPECT_TRUE(pauseUntil(survivor, [&] { return survivorRan; }));

    EXPECT_FALSE(destroyedRan);
}

TEST(QtSchedulerTest, QuitRequestedDuringAPauseEndsItAndLaterPausesReturnAtOnce) {
    QtScheduler scheduler;
    qint64 interruptedPause = 0;
    qint64 pauseAfterQuit = 0;

    runInsideMainLoop([&] {
        QTimer::singleShot(10, qApp, &QCoreApplication::quit);
        interruptedPause = millisecondsTakenBy([&] { scheduler.pauseWithMessages(longPauseMs); });
        pauseAfterQuit = millisecondsTakenBy([&] { scheduler.pauseWithMessages(longPauseMs); });
    });

    EXPECT_LT(interruptedPause, longPauseMs / 2);
    EXPECT_LT(pauseAfterQuit, longPauseMs / 2);
    EXPECT_TRUE(scheduler.isQuitting());
}

TEST(QtSchedulerTest, PauseAfterTheMainLoopQuitReturnsAtOnce) {
    QtScheduler scheduler;
    runInsideMainLoop([] { QCoreApplication::quit(); });

    EXPECT_LT(millisecondsTakenBy([&] { scheduler.pauseWithMessages(longPauseMs); }), longPauseMs / 2);
    EXPECT_TRUE(scheduler.isQuitting());
}

} // namespace
} // namespace qovane
