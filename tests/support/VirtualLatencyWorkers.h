#pragma once

#include "core/ports/Scheduler.h"
#include "engine/lines/LatencyWorkers.h"

#include <QList>

#include <memory>

namespace qovane::testing {

// Latency workers on one thread and a virtual clock: the producer's waits are single shots of
// the scheduler, actions for the interface run as 0 ms single shots (later, in order, as queued
// calls do), and measurements run at once - or, while `holdMeasurements` is set, wait until the
// test releases them, to play the pool's threads finishing late. Tasks aside run at once or
// after a set time.
class VirtualLatencyWorkers : public LatencyWorkers {
public:
    explicit VirtualLatencyWorkers(Scheduler& scheduler) : scheduler_(scheduler) {}

    void startProducer(std::function<std::optional<int>()> step) override {
        stopProducer();
        producerRunning = true;
        runStep(std::move(step), *generation_, 0);
    }
    void stopProducer() override {
        ++*generation_;
        producerRunning = false;
    }

    void queueMeasurement(std::function<void()> task) override {
        if (holdMeasurements)
            held.append(std::move(task));
        else
            task();
    }
    // Held measurements play ones already under way on pool threads, which no stop takes back.
    void dropQueuedMeasurements() override {}
    void runAside(std::function<void()> task) override {
        if (asideDelayMs < 0)
            task();
        else
            scheduler_.singleShot(asideDelayMs, std::move(task));
    }
    void toInterface(std::function<void()> action) override { scheduler_.singleShot(0, std::move(action)); }

    // Runs the held measurements as a pool would finish them, oldest first.
    void releaseMeasurements() {
        const QList<std::function<void()>> due = std::exchange(held, {});
        for (const auto& task : due)
            task();
    }

    bool holdMeasurements = false;
    // From 0 on, a task aside finishes that long after it was handed over, as a request would.
    int asideDelayMs = -1;
    QList<std::function<void()>> held;
    bool producerRunning = false;

private:
    void runStep(std::function<std::optional<int>()> step, int generation, int delay) {
        scheduler_.singleShot(delay, [this, step = std::move(step), generation, alive = std::weak_ptr(generation_)] {
            if (alive.expired() || *generation_ != generation)
                return;
            if (const std::optional<int> pause = step())
                runStep(step, generation, *pause);
            else
                producerRunning = false;
        });
    }

    Scheduler& scheduler_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

} // namespace qovane::testing
