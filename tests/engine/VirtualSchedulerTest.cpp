/*
 * Tests VirtualScheduler, whose clock moves only when advance, advanceTo or blockFor is called.
 * Repeating timers from createTimer, single shots and coroutines paused with pause all fire in
 * due-time order. Ties go in the order they were scheduled, however advance is split. Handlers may
 * advance the clock (standing in for a spinning event loop), block it, stop or restart timers,
 * create new work or destroy their own timer, and each test fixes what then fires and at what
 * time. Firings are recorded as a name with the elapsed ms the handler saw.
 */
#include "tests/doubles/VirtualScheduler.h"
#include "tests/support/QtPrinters.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qovane {
namespace {

// Which handler ran, and the virtual time it saw.
using Firing = std::pair<std::string, qint64>;

class VirtualSchedulerTest : public testing::Test {
protected:
    // Returns the timer unstarted; the caller starts it, so a test controls the start order that
    // decides ties.
    std::unique_ptr<Timer> recordingTimer(const std::string& name, int intervalMilliseconds) {
        return scheduler.createTimer(intervalMilliseconds, [this, name] { record(name); });
    }

    void record(const std::string& name) { firings.emplace_back(name, scheduler.elapsedMs()); }

    VirtualScheduler scheduler;
    std::vector<Firing> firings;
};

struct TimerPlan {
    std::string name;
    int intervalMilliseconds;
};

struct FiringOrderCase {
    std::string description;
    std::vector<TimerPlan> timersInStartOrder;
    int advanceMilliseconds;
    std::vector<Firing> expected;
};

TEST(VirtualSchedulerFiringOrder, FiresInTimeOrderAndTiesInScheduledOrderWhateverTheStepSize) {
    const std::vector<FiringOrderCase> cases = {
        {"one timer repeats at its interval", {{"A", 25}}, 100, {{"A", 25}, {"A", 50}, {"A", 75}, {"A", 100}}},
        {"interleaved intervals; at 60 and 100 the timer re-armed earlier fires first",
         {{"A", 30}, {"B", 20}, {"C", 50}},
         100,
         {{"B", 20},
          {"A", 30},
          {"B", 40},
          {"C", 50},
          {"A", 60},
          {"B", 60},
          {"B", 80},
          {"A", 90},
          {"C", 100},
          {"B", 100}}},
        {"equal intervals keep their start order",
         {{"B", 10}, {"A", 10}},
         30,
         {{"B", 10}, {"A", 10}, {"B", 20}, {"A", 20}, {"B", 30}, {"A", 30}}},
    };

    for (const FiringOrderCase& testCase : cases) {
        // Each case is replayed three ways: one whole step, 1 ms steps and 7 ms steps. The results
        // must match, so firing cannot depend on step boundaries.
        for (const int step : {testCase.advanceMilliseconds, 1, 7}) {
            SCOPED_TRACE(testCase.description + ", advancing in steps of " + std::to_string(step) + " ms");
            VirtualScheduler scheduler;
            std::vector<Firing> firings;
            std::vector<std::unique_ptr<Timer>> timers;
            for (const TimerPlan& entry : testCase.timersInStartOrder) {
                timers.push_back(scheduler.createTimer(entry.intervalMilliseconds, [&, name = entry.name] {
                    firings.emplace_back(name, scheduler.elapsedMs());
                }));
                timers.back()->start();
            }
            for (int advanced = 0; advanced < testCase.advanceMilliseconds; advanced += step) {
                // std::min clips the last step so the clock lands exactly on the end. For 100 ms
                // in 7 ms steps that is fourteen steps of 7 and then one of 2.
                scheduler.advance(std::min(step, testCase.advanceMilliseconds - advanced));
            }
            EXPECT_EQ(firings, testCase.expected);
            EXPECT_EQ(scheduler.elapsedMs(), testCase.advanceMilliseconds);
        }
    }
}

// A handler that advances the clock stands for code that spins the event loop.
TEST_F(VirtualSchedulerTest, AdvanceInsideHandlerFiresOtherTimersAndTheCallingTimerItself) {
    bool paused = false;
    auto pausingTimer = scheduler.createTimer(10, [&] {
        record("A");
        if (!paused) {
            paused = true;
            // A's first firing at 10 advances to 40 from inside its own handler. That inner
            // advance fires A again at 20, 30 and 40, and B at 25, before "A resumed" is recorded
            // at 40.
            scheduler.advance(30);
            record("A resumed");
        }
    });
    auto otherTimer = recordingTimer("B", 25);
    pausingTimer->start();
    otherTimer->start();

    // The inner advance's 30 ms counts toward this 60, so the clock ends at 60, not 90. At 50, B
    // (re-armed at 25) goes before A (re-armed at 40).
    scheduler.advance(60);

    const std::vector<Firing> expected = {{"A", 10},         {"A", 20}, {"B", 25}, {"A", 30}, {"A", 40},
                                          {"A resumed", 40}, {"B", 50}, {"A", 50}, {"A", 60}};
    EXPECT_EQ(firings, expected);
    EXPECT_EQ(scheduler.elapsedMs(), 60);
}

TEST_F(VirtualSchedulerTest, BlockingInsideAHandlerFiresNothingUntilItReturns) {
    bool blocked = false;
    auto blockingTimer = scheduler.createTimer(10, [&] {
        record("A");
        if (!blocked) {
            blocked = true;
            scheduler.blockFor(30);
            record("A returns");
        }
    });
    auto otherTimer = recordingTimer("B", 25);
    blockingTimer->start();
    otherTimer->start();

    scheduler.advance(60);

    // A and B fell due while A blocked; they run late, in due order, once A's handler returned.
    const std::vector<Firing> expected = {{"A", 10}, {"A returns", 40}, {"A", 40}, {"B", 40}, {"A", 50}, {"A", 60}};
    EXPECT_EQ(firings, expected);
}

TEST_F(VirtualSchedulerTest, InnerAdvanceReachingBeyondTheOuterOneLeavesTheClockAtItsEnd) {
    bool paused = false;
    auto timer = scheduler.createTimer(10, [&] {
        record("A");
        if (!paused) {
            paused = true;
            // From 10 this reaches 60, past the outer advance's end at 20. The clock keeps the
            // larger value, and A's firings at 20 to 60 all come from this inner call.
            scheduler.advance(50);
        }
    });
    timer->start();

    scheduler.advance(20);
    EXPECT_EQ(scheduler.elapsedMs(), 60);

    scheduler.advance(10);
    const std::vector<Firing> expected = {{"A", 10}, {"A", 20}, {"A", 30}, {"A", 40}, {"A", 50}, {"A", 60}, {"A", 70}};
    EXPECT_EQ(firings, expected);
}

struct RestartCase {
    std::string description;
    std::function<void(Timer&)> actAt20Ms;
    std::vector<Firing> expected;
};

TEST(VirtualSchedulerRestart, RestartingARunningTimerCountsAFullIntervalFromNow) {
    const std::vector<RestartCase> cases = {
        {"start again", [](Timer& timer) { timer.start(); }, {{"T", 50}, {"T", 80}, {"T", 110}}},
        {"new interval", [](Timer& timer) { timer.setInterval(50); }, {{"T", 70}, {"T", 120}}},
        {"same interval", [](Timer& timer) { timer.setInterval(30); }, {{"T", 50}, {"T", 80}, {"T", 110}}},
    };

    for (const RestartCase& testCase : cases) {
        SCOPED_TRACE(testCase.description);
        VirtualScheduler scheduler;
        std::vector<Firing> firings;
        auto timer = scheduler.createTimer(30, [&] { firings.emplace_back("T", scheduler.elapsedMs()); });
        timer->start();
        scheduler.advance(20);

        testCase.actAt20Ms(*timer);
        scheduler.advance(100);

        EXPECT_EQ(firings, testCase.expected);
    }
}

TEST_F(VirtualSchedulerTest, NewIntervalOnAStoppedTimerLeavesItStopped) {
    auto timer = recordingTimer("T", 30);
    // setInterval on a stopped timer stores the interval without starting it. Once started at 100,
    // it fires at 110, so 10 ms was kept rather than 30.
    timer->setInterval(10);
    scheduler.advance(100);

    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(firings.empty());

    timer->start();
    scheduler.advance(10);
    EXPECT_EQ(firings, (std::vector<Firing>{{"T", 110}}));
}

TEST_F(VirtualSchedulerTest, HandlerStoppingItsOwnTimerEndsTheRepeats) {
    std::unique_ptr<Timer> timer;
    timer = scheduler.createTimer(10, [&] {
        record("T");
        // Stopping from inside its own handler must cancel the re-arm that would otherwise follow
        // the firing.
        if (firings.size() == 2) {
            timer->stop();
        }
    });
    timer->start();

    scheduler.advance(100);

    EXPECT_EQ(firings, (std::vector<Firing>{{"T", 10}, {"T", 20}}));
    EXPECT_FALSE(timer->isActive());
}

TEST_F(VirtualSchedulerTest, HandlerStoppingAnotherTimerDueAtTheSameMomentCancelsIt) {
    std::unique_ptr<Timer> victim;
    // stopper was started first, so at 10 ms it runs before victim and stops it. victim never
    // fires and stays stopped afterwards.
    auto stopper = scheduler.createTimer(10, [&] { victim->stop(); });
    victim = recordingTimer("victim", 10);
    stopper->start();
    victim->start();

    scheduler.advance(50);

    EXPECT_TRUE(firings.empty());
}

TEST_F(VirtualSchedulerTest, HandlerMayDestroyItsOwnTimerAndKeepUsingItsCaptures) {
    std::unique_ptr<Timer> timer;
    int total = 0;
    // The handler destroys its own timer and then reads a capture. The test expects the value to
    // be read, the timer to fire once (total 7, not 14) and survivor to keep firing.
    timer = scheduler.createTimer(10, [&timer, &total, increment = std::make_shared<int>(7)] {
        timer.reset();
        total += *increment;
    });
    timer->start();
    auto survivor = recordingTimer("survivor", 15);
    survivor->start();

    scheduler.advance(30);

    EXPECT_EQ(total, 7);
    EXPECT_EQ(firings, (std::vector<Firing>{{"survivor", 15}, {"survivor", 30}}));
}

TEST_F(VirtualSchedulerTest, WorkScheduledByAHandlerRunsWithinTheSameAdvance) {
    std::unique_ptr<Timer> created;
    auto creator = scheduler.createTimer(10, [&] {
        // At 10 ms this adds a single shot due at 15 and a 4 ms timer due at 14 and 18. All of
        // them fire inside the same advance(20), in due order. At 20 created is already set, so
        // nothing more is added.
        if (!created) {
            scheduler.singleShot(5, [&] { record("single shot"); });
            created = recordingTimer("created", 4);
            created->start();
        }
    });
    creator->start();

    scheduler.advance(20);

    const std::vector<Firing> expected = {{"created", 14}, {"single shot", 15}, {"created", 18}};
    EXPECT_EQ(firings, expected);
}

TEST_F(VirtualSchedulerTest, SingleShotFiresOnceAfterItsDelay) {
    scheduler.advance(10);
    // The delay counts from the current virtual time, so 10 + 30 gives 40, and it fires only once
    // in 200 ms.
    scheduler.singleShot(30, [&] { record("once"); });

    scheduler.advance(200);

    EXPECT_EQ(firings, (std::vector<Firing>{{"once", 40}}));
}

TEST_F(VirtualSchedulerTest, ZeroDelaySingleShotRunsOnTheNextAdvanceWithoutMovingTheClock) {
    scheduler.singleShot(0, [&] { record("deferred"); });
    EXPECT_TRUE(firings.empty());

    // A zero delay does not run the handler when it is scheduled. advance(0) runs it without
    // moving the clock.
    scheduler.advance(0);

    EXPECT_EQ(firings, (std::vector<Firing>{{"deferred", 0}}));
}

TEST_F(VirtualSchedulerTest, ZeroIntervalTimerFiresOncePerMillisecond) {
    auto timer = recordingTimer("busy", 0);
    timer->start();

    // A 0 ms interval fires once per virtual millisecond, while interval() still reports 0.
    scheduler.advance(3);

    EXPECT_EQ(firings, (std::vector<Firing>{{"busy", 1}, {"busy", 2}, {"busy", 3}}));
    EXPECT_EQ(timer->interval(), 0);
}

QCoro::Task<> pauseAndRecord(VirtualScheduler& scheduler, int milliseconds, std::vector<Firing>& firings) {
    // The coroutine suspends here and resumes only once an advance reaches its due time.
    co_await scheduler.pause(milliseconds);
    firings.emplace_back("resumed", scheduler.elapsedMs());
}

// The coroutine resumes at its due time, in order with the timers, and only when the test moves
// the clock.
TEST_F(VirtualSchedulerTest, APausedCoroutineResumesAtItsDueTimeAmongTheTimers) {
    auto timer = recordingTimer("T", 20);
    timer->start();

    // The call runs up to the pause and returns. The resume at 30 then falls between T's firings
    // at 20 and 40.
    pauseAndRecord(scheduler, 30, firings);
    EXPECT_TRUE(firings.empty());
    scheduler.advance(50);

    const std::vector<Firing> expected = {{"T", 20}, {"resumed", 30}, {"T", 40}};
    EXPECT_EQ(firings, expected);
}

TEST(VirtualSchedulerClock, NowFollowsTheVirtualClockFromTheStartMoment) {
    const QDateTime start(QDate(2030, 5, 6), QTime(12, 0));
    VirtualScheduler scheduler(start);
    QDateTime seenByHandler;
    // now() is the start moment plus the elapsed virtual ms, both inside a handler and afterwards.
    scheduler.singleShot(30, [&] { seenByHandler = scheduler.now(); });

    scheduler.advance(1500);

    EXPECT_EQ(seenByHandler, start.addMSecs(30));
    EXPECT_EQ(scheduler.now(), start.addMSecs(1500));
}

TEST(VirtualSchedulerClock, AdvanceToMovesOnlyForwards) {
    VirtualScheduler scheduler;
    const QDateTime start = scheduler.now();

    scheduler.advanceTo(start.addSecs(60));
    EXPECT_EQ(scheduler.elapsedMs(), 60'000);

    // A target earlier than the current time leaves the clock unmoved at 60 000 ms.
    scheduler.advanceTo(start.addSecs(10));
    EXPECT_EQ(scheduler.elapsedMs(), 60'000);
}

TEST(VirtualSchedulerLifetime, TimerOutlivingItsSchedulerIsInert) {
    auto scheduler = std::make_unique<VirtualScheduler>();
    auto timer = scheduler->createTimer(10, [] {});
    timer->start();

    // Destroying the scheduler leaves the timer inactive. start, setInterval and the timer's own
    // destruction are still called afterwards, and the test expects them to do nothing.
    scheduler.reset();

    EXPECT_FALSE(timer->isActive());
    timer->start();
    timer->setInterval(5);
    timer.reset();
}

} // namespace
} // namespace qovane
