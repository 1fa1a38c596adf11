#pragma once

#include <functional>
#include <optional>

namespace qovane {

// The threads of latency testing: one producer that paces the batch test, a pool that measures,
// a thread aside for the single test's requests, and the way back to the interface thread.
// The program runs them on real threads (ThreadedLatencyWorkers); engine tests run them on a
// virtual clock. Every operation is called on the interface thread unless it says otherwise.
class LatencyWorkers {
public:
    virtual ~LatencyWorkers() = default;

    // Runs the step on the producer thread, again and again, waiting between two calls the
    // milliseconds the step answers, until it answers nothing or stopProducer is called. The
    // first call comes at once. A producer still running is stopped first: there is only one.
    virtual void startProducer(std::function<std::optional<int>()> step) = 0;
    // Ends the producer's wait at once; once this returns, the step runs no more.
    virtual void stopProducer() = 0;

    // Queues a measurement for the pool. Safe from any thread.
    virtual void queueMeasurement(std::function<void()> task) = 0;
    // Forgets the queued measurements that no pool thread has started.
    virtual void dropQueuedMeasurements() = 0;

    // Runs the task on a thread outside the pool, so a busy pool does not hold it up.
    virtual void runAside(std::function<void()> task) = 0;

    // Hands the action to the interface thread, where it runs later, after the actions handed
    // over before it. Safe from any thread.
    virtual void toInterface(std::function<void()> action) = 0;
};

} // namespace qovane
