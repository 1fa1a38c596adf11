#include "platform/qt/QtScheduler.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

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

TEST(QtSchedulerTest, RepeatingTimerFiresDuringAPause) {
    QtScheduler scheduler;
    int firings = 0;
    auto timer = scheduler.createTimer(10, [&] { ++firings; });
    timer->start();

    scheduler.pauseWithMessages(100);

    EXPECT_GE(firings, 3);
}

TEST(QtSchedulerTest, TimerFiresAgainWhileItsOwnHandlerPauses) {
    QtScheduler scheduler;
    int firings = 0;
    int firingsDuringFirstHandlersPause = 0;
    auto timer = scheduler.createTimer(10, [&] {
        if (++firings == 1) {
            scheduler.pauseWithMessages(60);
            firingsDuringFirstHandlersPause = firings - 1;
        }
    });
    timer->start();

    scheduler.pauseWithMessages(100);

    EXPECT_GE(firingsDuringFirstHandlersPause, 2);
}

TEST(QtSchedulerTest, NewIntervalRestartsARunningTimerAndLeavesAStoppedOneStopped) {
    QtScheduler scheduler;
    int firings = 0;
    auto timer = scheduler.createTimer(60, [&] { ++firings; });
    timer->start();
    scheduler.pauseWithMessages(40);

    timer->setInterval(60);
    // Without the restart the timer would fire 20 ms from here.
    scheduler.pauseWithMessages(35);
    EXPECT_EQ(firings, 0);
    scheduler.pauseWithMessages(50);
    EXPECT_EQ(firings, 1);

    timer->stop();
    timer->setInterval(5);
    EXPECT_FALSE(timer->isActive());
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

    scheduler.pauseWithMessages(40);

    EXPECT_EQ(total, 7);
}

TEST(QtSchedulerTest, SingleShotRunsOnlyWhileItsSchedulerLives) {
    QtScheduler survivor;
    auto destroyed = std::make_unique<QtScheduler>();
    bool survivorRan = false;
    bool destroyedRan = false;
    survivor.singleShot(10, [&] { survivorRan = true; });
    destroyed->singleShot(10, [&] { destroyedRan = true; });

    destroyed.reset();
    survivor.pauseWithMessages(40);

    EXPECT_TRUE(survivorRan);
    EXPECT_FALSE(destroyedRan);
}

TEST(QtSchedulerTest, QuitRequestedDuringAPauseEndsItAndLaterPausesReturnAtOnce) {
    QtScheduler scheduler;
    qint64 interruptedPause = 0;
    qint64 pauseAfterQuit = 0;

    runInsideMainLoop([&] {
        QTimer::singleShot(10, qApp, &QCoreApplication::quit);
        interruptedPause = millisecondsTakenBy([&] { scheduler.pauseWithMessages(400); });
        pauseAfterQuit = millisecondsTakenBy([&] { scheduler.pauseWithMessages(400); });
    });

    EXPECT_LT(interruptedPause, 200);
    EXPECT_LT(pauseAfterQuit, 50);
    EXPECT_TRUE(scheduler.isQuitting());
}

TEST(QtSchedulerTest, PauseAfterTheMainLoopQuitReturnsAtOnce) {
    QtScheduler scheduler;
    runInsideMainLoop([] { QCoreApplication::quit(); });

    EXPECT_LT(millisecondsTakenBy([&] { scheduler.pauseWithMessages(300); }), 50);
    EXPECT_TRUE(scheduler.isQuitting());
}

} // namespace
} // namespace qovane
