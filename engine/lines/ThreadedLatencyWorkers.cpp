/*
 * Runs the latency work on separate threads: a std::thread loops the producer step and sleeps on a
 * condition variable between calls, so a stop wakes it at once. Measurements and aside tasks go to
 * two separate Qt pools. Interface actions are queued to a QObject that belongs to the
 * constructing thread. producerStopping_, guarded by producerMutex_, is the only state shared
 * between the producer and its callers.
 */
#include "engine/lines/ThreadedLatencyWorkers.h"

#include <QObject>

#include <chrono>

namespace qovane {

ThreadedLatencyWorkers::ThreadedLatencyWorkers() : interface_(std::make_unique<QObject>()) {
    measuring_.setMaxThreadCount(maximalMeasuringThreads);
    measuring_.setExpiryTimeout(idleThreadExpiryMs);
    aside_.setMaxThreadCount(2);
}

ThreadedLatencyWorkers::~ThreadedLatencyWorkers() {
    stopProducer();
    // Drops the measurements not yet started, so waitForDone below waits only for those already
    // running.
    measuring_.clear();
    measuring_.waitForDone();
    aside_.waitForDone();
}

void ThreadedLatencyWorkers::startProducer(std::function<std::optional<int>()> step) {
    stopProducer();
    {
        const std::lock_guard lock(producerMutex_);
        producerStopping_ = false;
    }
    producer_ = std::thread([this, step = std::move(step)] {
        for (;;) {
            const std::optional<int> pause = step();
            if (!pause)
                return;
            std::unique_lock lock(producerMutex_);
            // Returns true only when a stop has been asked for, before the wait or during it. A
            // pause of zero checks the flag and goes straight on to the next step.
            if (producerWake_.wait_for(lock, std::chrono::milliseconds(*pause), [this] { return producerStopping_; }))
                return;
        }
    });
}

void ThreadedLatencyWorkers::stopProducer() {
    {
        const std::lock_guard lock(producerMutex_);
        producerStopping_ = true;
    }
    producerWake_.notify_all();
    if (producer_.joinable())
        producer_.join();
}

void ThreadedLatencyWorkers::queueMeasurement(std::function<void()> task) {
    measuring_.start(std::move(task));
}

void ThreadedLatencyWorkers::dropQueuedMeasurements() {
    measuring_.clear();
}

void ThreadedLatencyWorkers::runAside(std::function<void()> task) {
    aside_.start(std::move(task));
}

void ThreadedLatencyWorkers::toInterface(std::function<void()> action) {
    QMetaObject::invokeMethod(interface_.get(), std::move(action), Qt::QueuedConnection);
}

} // namespace qovane
