#pragma once

#include "engine/lines/LatencyWorkers.h"

#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace qovane {

// The latency threads of the program: a std::thread for the producer, a pool of up to 40
// measuring threads ("tp1") whose idle threads leave after the 2 s review interval, a small
// pool aside for the single test, and queued calls to an object of the interface thread.
//
// Create it on the interface thread, before whatever hands it work, and destroy it after them:
// destruction stops the producer and waits for every measurement that has started (an echo
// gives up after its timeout), then drops the actions not yet run on the interface thread.
class ThreadedLatencyWorkers final : public LatencyWorkers {
public:
    static constexpr int maximalMeasuringThreads = 40;
    static constexpr int idleThreadExpiryMs = 2000;

    ThreadedLatencyWorkers();
    ~ThreadedLatencyWorkers() override;

    ThreadedLatencyWorkers(const ThreadedLatencyWorkers&) = delete;
    ThreadedLatencyWorkers& operator=(const ThreadedLatencyWorkers&) = delete;

    void startProducer(std::function<std::optional<int>()> step) override;
    void stopProducer() override;
    void queueMeasurement(std::function<void()> task) override;
    void dropQueuedMeasurements() override;
    void runAside(std::function<void()> task) override;
    void toInterface(std::function<void()> action) override;

private:
    QThreadPool measuring_;
    QThreadPool aside_;
    std::unique_ptr<QObject> interface_;

    std::thread producer_;
    std::mutex producerMutex_;
    std::condition_variable producerWake_;
    bool producerStopping_ = false;
};

} // namespace qovane
