/*
 * Runs batch latency tests over the rows of the line tree. The producer step queueLatencyTests
 * takes a copy of order_ under mutex_ at the start of each pass and queues one row per step.
 * measure pings the row's host on a pool thread and posts applyResult back to the interface
 * thread. run_ is raised on every begin and halt, so results and pass ends of an older run are
 * ignored. pending_ holds each row's queued or running measurement so it is not queued twice.
 * alive_, held weakly by every posted action, drops those that arrive after the tester is
 * destroyed.
 */
#include "engine/lines/LatencyTester.h"

#include "core/i18n/Localizer.h"
#include "core/ports/EchoService.h"
#include "core/ports/Scheduler.h"
#include "engine/lines/LatencyTexts.h"
#include "engine/lines/LatencyWorkers.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineChoiceView.h"

namespace qovane {
struct LatencyTester::Measurement {
    LineNodeRef row = noLineNode;
    QString host;
    quint64 run = 0;
    EchoService* echo = nullptr;
    LatencyWorkers* workers = nullptr;
    // Weak copy of alive_: once the tester is gone, the posted result is dropped.
    std::weak_ptr<int> alive;
    LatencyTester* tester = nullptr;
};

LatencyTester::LatencyTester(LatencyTesterContext context)
    : context_(context), resortTimer_(context.scheduler.createTimer(resortIntervalMs, [this] { resortTimerFired(); })) {
}

LatencyTester::~LatencyTester() {
    // Cleared first, so destruction does not call the callback of a pass still waited for.
    passFinished_ = nullptr;
    if (context_.lines.latencyTestRunning)
        halt();
    context_.workers.stopProducer();
}

void LatencyTester::batchTestClicked() {
    LineChoiceView& choice = context_.choice;
    if (choice.currentLine().trimmed().isEmpty()) {
        choice.focusLineBox();
        return;
    }
    // The caption decides: while it reads the localized running text, the click stops the test.
    if (choice.batchTestCaption() ==
        context_.localizer.text(QStringLiteral("暂停测速"), QStringLiteral("Pause Speed"))) {
        halt();
        showCaption(false);
        sortTree();
        return;
    }
    // A new test shows the delay column ascending before any result arrives.
    context_.browser.setSortOrder(delayColumn, false);
    begin(false);
    showCaption(true);
    resortTimer_->start();
}

void LatencyTester::stopBatchTest() {
    halt();
    showCaption(false);
}

void LatencyTester::measureOnce(std::function<void()> finished) {
    if (context_.lines.latencyTestRunning)
        stopBatchTest();
    // Set after a possible stop, which would otherwise call this new callback at once.
    passFinished_ = std::move(finished);
    passQueued_ = false;
    begin(true);
}

void LatencyTester::begin(bool onePass) {
    if (context_.lines.latencyTestRunning)
        halt();
    // The producer's state changes hands only while no producer runs.
    context_.workers.stopProducer();
    context_.lines.latencyTestRunning = true;
    // Results still on their way from the previous run now fail the run check.
    ++run_;
    onePass_ = onePass;
    passTaken_ = false;
    waited_ = false;
    nextRow_ = 0;
    // Published before the producer starts, so its first pass sees the current rows.
    publishOrder();
    context_.workers.startProducer([this] { return queueLatencyTests(); });
}

void LatencyTester::halt() {
    context_.lines.latencyTestRunning = false;
    ++run_;
    context_.workers.stopProducer();
    context_.workers.dropQueuedMeasurements();
    {
        const std::lock_guard lock(mutex_);
        // A new run may queue a row again even while its old measurement is in flight; the stale
        // result then fails the run check.
        pending_.clear();
    }
    resortTimer_->stop();
    // Exchanged before the call, so the callback runs once even if it stops the test again.
    if (auto finished = std::exchange(passFinished_, nullptr))
        finished();
}

void LatencyTester::showCaption(bool running) {
    context_.choice.showBatchTestCaption(
        running ? context_.localizer.text(QStringLiteral("暂停测速"), QStringLiteral("Pause Speed"))
                : context_.localizer.text(QStringLiteral("批量测速"), QStringLiteral("Bat Speed")));
}

void LatencyTester::sortTree() {
    context_.browser.sortRows();
    publishOrder();
}

void LatencyTester::publishOrder() {
    std::vector<Target> order;
    order.reserve(context_.browser.rows().size());
    for (const LineRow& row : context_.browser.rows())
        order.push_back({row.id, row.record.ip});
    const std::lock_guard lock(mutex_);
    order_ = std::move(order);
}

// One step: queues the row the previous step waited for, ends the pass after its last row, and
// answers the wait before the next row. The rows of a pass are the tree's order when the pass
// queues its first row, after the previous pass's sort had time to run.
std::optional<int> LatencyTester::queueLatencyTests() {
    // Steps alternate between waiting and queueing: the first step only waits, so the first row is
    // queued 50 ms after the start.
    if (waited_) {
        waited_ = false;
        if (!passTaken_) {
            const std::lock_guard lock(mutex_);
            passRows_ = order_;
            passTaken_ = true;
            nextRow_ = 0;
        }
        if (nextRow_ < passRows_.size())
            queueTest(passRows_[nextRow_++]);
        // An empty order ends each pass at its first queueing step.
        if (nextRow_ >= passRows_.size()) {
            passTaken_ = false;
            const quint64 run = run_;
            // The run number goes along, so a pass end that arrives after a restart is ignored.
            toInterface([this, run] { passEnded(run); });
            if (onePass_)
                return std::nullopt;
        }
    }
    if (!context_.lines.latencyTestRunning)
        return std::nullopt;
    waited_ = true;
    return pacingMs;
}

void LatencyTester::queueTest(const Target& target) {
    const quint64 run = run_;
    {
        const std::lock_guard lock(mutex_);
        // A row already pending in this run is skipped; halt clears pending_, so only the current
        // run can block a row.
        if (!pending_.emplace(target.row, run).second)
            return;
    }
    Measurement task{target.row, target.host, run, &context_.echo, &context_.workers, alive_, this};
    context_.workers.queueMeasurement([task = std::move(task)] { measure(task); });
}

void LatencyTester::measure(const Measurement& task) {
    const std::optional<int> roundTrip = task.echo->echo(task.host, payloadBytes, timeToLive, echoTimeoutMs);
    // Whether the test still runs is decided where the result is applied: the test may stop
    // between here and there.
    task.workers->toInterface([task, roundTrip] {
        if (!task.alive.expired())
            task.tester->applyResult(task.row, task.run, roundTrip);
    });
}

void LatencyTester::toInterface(std::function<void()> action) {
    context_.workers.toInterface([alive = std::weak_ptr(alive_), action = std::move(action)] {
        if (!alive.expired())
            action();
    });
}

void LatencyTester::resortTimerFired() {
    sortTree();
}

void LatencyTester::passEnded(quint64 run) {
    if (run != run_ || !context_.lines.latencyTestRunning)
        return;
    if (!onePass_) {
        sortTree();
        return;
    }
    passQueued_ = true;
    finishPassIfComplete();
}

void LatencyTester::applyResult(LineNodeRef row, quint64 run, std::optional<int> roundTripMs) {
    {
        const std::lock_guard lock(mutex_);
        const auto found = pending_.find(row);
        // Only the entry of this same run is erased; a newer run's entry for the row stays.
        if (found != pending_.end() && found->second == run)
            pending_.erase(found);
    }
    if (run != run_ || !context_.lines.latencyTestRunning)
        return;
    context_.browser.recordLatency(row, batchDelayText(roundTripMs, context_.localizer), !roundTripMs);
    finishPassIfComplete();
}

void LatencyTester::finishPassIfComplete() {
    // Only a pass queued completely for measureOnce can finish; results still pending keep it
    // open.
    if (!passQueued_ || !passFinished_)
        return;
    {
        const std::lock_guard lock(mutex_);
        if (!pending_.empty())
            return;
    }
    passQueued_ = false;
    // Taken before halt, which would otherwise call it unsorted; sorting first lets the callback
    // see the sorted tree.
    auto finished = std::exchange(passFinished_, nullptr);
    halt();
    sortTree();
    finished();
}

} // namespace qovane
