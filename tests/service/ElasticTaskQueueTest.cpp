/*
 * Checks how ElasticTaskQueue starts, caps and ends its worker threads, given a cap on workers and
 * an idle lifetime. Gate holds every task until the test opens it and records the most tasks
 * running at once. This shows how many workers the queue started for the tasks waiting. The tests
 * cover one worker per waiting task up to the cap, idle workers ending and new ones starting, and
 * shutdown still running the queued tasks.
 */
#include "server/ElasticTaskQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qovane::service {
namespace {

using namespace std::chrono_literals;

// Tasks that block until the test opens the gate, recording how many ran at once. The waits
// are bounded only so that a starved queue fails the test instead of hanging it.
class Gate {
public:
    // Counts the task as running and notifies so waitForRunning wakes. It waits for the gate to
    // open, at most 20 seconds, then counts the task as finished.
    void pass() {
        std::unique_lock lock(mutex_);
        ++running_;
        mostAtOnce_ = std::max(mostAtOnce_, running_);
        changed_.notify_all();
        changed_.wait_for(lock, 20s, [this] { return open_; });
        --running_;
        ++finished_;
        changed_.notify_all();
    }
    // Gives false if the count is not reached within 20 seconds.
    bool waitForRunning(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return running_ >= count; });
    }
    bool waitForFinished(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return finished_ >= count; });
    }
    void open() {
        std::lock_guard guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int mostAtOnce() {
        std::lock_guard guard(mutex_);
        return mostAtOnce_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
    int mostAtOnce_ = 0;
    int finished_ = 0;
    bool open_ = false;
};

// With cap 1024, all 300 tasks run at once; with cap 8, only 8 of 30 do. Afterwards the worker
// count is min(cap, tasks), so 300 and 8.
TEST(ElasticTaskQueue, EveryWaitingTaskGetsAWorkerUpToTheCap) {
    struct Case {
        std::size_t cap;
        int tasks;
        int expectedAtOnce;
    } const cases[] = {{1024, 300, 300}, {8, 30, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        Gate gate;
        // The 10-second lifetime keeps the workers alive after the tasks finish, so workerCount
        // still counts them.
        ElasticTaskQueue queue(c.cap, 10s);
        for (int i = 0; i < c.tasks; ++i)
            queue.enqueue([&gate] { gate.pass(); });
        EXPECT_TRUE(gate.waitForRunning(c.expectedAtOnce));
        gate.open();
        EXPECT_TRUE(gate.waitForFinished(c.tasks));
        EXPECT_EQ(gate.mostAtOnce(), c.expectedAtOnce);
        EXPECT_EQ(queue.workerCount(), std::min<std::size_t>(c.cap, c.tasks));
        queue.shutdown();
    }
}

TEST(ElasticTaskQueue, IdleWorkersEndAndNewTasksStartNewOnes) {
    Gate gate;
    // A zero lifetime lets workers end as soon as the queue is empty.
    ElasticTaskQueue queue(64, 0ms);
    for (int i = 0; i < 20; ++i)
        queue.enqueue([&gate] { gate.pass(); });
    ASSERT_TRUE(gate.waitForRunning(20));
    gate.open();
    ASSERT_TRUE(gate.waitForFinished(20));
    // Workers with no lifetime left end as soon as they find the queue empty.
    for (int i = 0; i < 2000 && queue.workerCount() > 0; ++i)
        std::this_thread::sleep_for(1ms);
    // The poll above gives the workers up to about two seconds to end.
    EXPECT_EQ(queue.workerCount(), 0u);
    // With no workers left, a new task must start a worker of its own and bring the finished count
    // to 21.
    queue.enqueue([&gate] { gate.pass(); });
    EXPECT_TRUE(gate.waitForFinished(21));
}

TEST(ElasticTaskQueue, ShutdownRunsTheTasksStillWaiting) {
    Gate gate;
    // Cap 2 with 10 tasks leaves 8 waiting when shutdown is called, and all 10 must still finish.
    ElasticTaskQueue queue(2, 10s);
    for (int i = 0; i < 10; ++i)
        queue.enqueue([&gate] { gate.pass(); });
    ASSERT_TRUE(gate.waitForRunning(2));
    gate.open();
    queue.shutdown();
    EXPECT_TRUE(gate.waitForFinished(10));
    EXPECT_EQ(queue.workerCount(), 0u);
}

} // namespace
} // namespace qovane::service
