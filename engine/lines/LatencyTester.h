#pragma once

#include "engine/common/SessionState.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qovane {

class EchoService;
class LatencyWorkers;
class LineBrowser;
class LineChoiceView;
class Localizer;
class Scheduler;
class Timer;

// The echo service, the workers and the line selection must outlive the tester and every
// measurement it started (destroying the workers waits for those).
struct LatencyTesterContext {
    LineSelection& lines;
    LineChoiceView& choice;
    LineBrowser& browser;
    Scheduler& scheduler;
    EchoService& echo;
    LatencyWorkers& workers;
    const Localizer& localizer;
};

// The batch latency test of its start/stop button. While it runs, a producer queues one
// measurement per row of the line tree every 50 ms, pass after pass in tree order; a pool of
// threads pings the rows' hosts; the tree is re-sorted every 2 s and after each pass. Results
// reach the rows on the interface thread only, and only while the run that asked for them
// still goes on: after a stop nothing changes a row any more. `latencyTestRunning` is the one
// stop signal and keeps the tree's rows from being rebuilt while true.
//
// A row whose measurement is still queued or under way is not queued again, so a long test
// over silent hosts (4 s each) cannot grow the queue without bound.
class LatencyTester {
public:
    static constexpr int pacingMs = 50;
    static constexpr int resortIntervalMs = 2000;
    static constexpr int payloadBytes = 56;
    static constexpr int timeToLive = 64;
    static constexpr int echoTimeoutMs = 4000;

    explicit LatencyTester(LatencyTesterContext context);
    // Stops a running test.
    ~LatencyTester();

    LatencyTester(const LatencyTester&) = delete;
    LatencyTester& operator=(const LatencyTester&) = delete;

    // The button: the running caption stops the test (and sorts once), any other starts one.
    // Nothing but the focus moves while the line box is empty.
    void batchTestClicked();
    // Stops a test without sorting and shows the idle caption, as an established connection
    // does; harmless when no test runs.
    void stopBatchTest();
    // Measures every row once, for a client without the button (headless): waits for every
    // result of the pass, sorts, ends the test and calls finished. The caption stays as it is.
    // A stop before the pass is over ends it early; finished is called then too.
    void measureOnce(std::function<void()> finished);

private:
    struct Target {
        LineNodeRef row = noLineNode;
        QString host;
    };
    struct Measurement;

    void begin(bool onePass);
    void halt();
    void showCaption(bool running);
    void sortTree();
    void publishOrder();

    // Producer thread.
    std::optional<int> queueLatencyTests();
    void queueTest(const Target& target);
    // Pool thread: nothing in it may reach the tester, which may be gone when the echo returns.
    static void measure(const Measurement& task);

    // Interface thread.
    void resortTimerFired();
    void passEnded(quint64 run);
    void applyResult(LineNodeRef row, quint64 run, std::optional<int> roundTripMs);
    void finishPassIfComplete();
    // Runs the action on the interface thread, unless the tester is gone by then.
    void toInterface(std::function<void()> action);

    LatencyTesterContext context_;
    std::unique_ptr<Timer> resortTimer_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    // Which run a result or pass belongs to: every start and every stop begins a new one.
    std::atomic<quint64> run_{0};

    std::mutex mutex_;
    std::vector<Target> order_;                        // the tree's rows, as last sorted
    std::unordered_map<LineNodeRef, quint64> pending_; // queued or measuring, with their run

    // The producer's own, handed over when it starts and taken back when it has stopped.
    std::vector<Target> passRows_;
    std::size_t nextRow_ = 0;
    bool passTaken_ = false;
    bool waited_ = false;
    bool onePass_ = false;

    // The pass that measureOnce waits for.
    std::function<void()> passFinished_;
    bool passQueued_ = false;
};

} // namespace qovane
