#pragma once

#include "engine/common/FlowSlot.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace qovane {

class EchoService;
class LatencyWorkers;
class LineChoiceView;
class Localizer;
class Scheduler;
class SingleTestView;
struct ScrambleConstants;
struct LineSelection;

// The echo service and the workers must outlive every test that was started (destroying the
// workers waits for their requests).
struct SingleLatencyTestContext {
    const LineSelection& lines;
    LineChoiceView& choice;
    SingleTestView& dialog;
    Scheduler& scheduler;
    EchoService& echo;
    LatencyWorkers& workers;
    const Localizer& localizer;
    const ScrambleConstants& scramble;
};

// The single latency test of the current line (its button, the line menu, the dialog's retry):
// seven echo requests of 32 bytes, one after the other, each answered by a line in the
// dialog. Runs with its button disabled; each request waits on a thread aside while the
// interface runs on, so the dialog shows every line as it comes. A newer test replaces a running
// one, and closing the dialog ends it. Independent of the batch test.
class SingleLatencyTest {
public:
    static constexpr int requests = 7;
    static constexpr int payloadBytes = 32;
    static constexpr int timeoutMs = 1000;
    static constexpr int dialogRight = 300;
    static constexpr int dialogDown = 20;

    explicit SingleLatencyTest(SingleLatencyTestContext context);

    void testCurrentLine();
    // The dialog's retry button: a fresh list, then the test again.
    void retry();
    // The dialog closed or the window exits: the running series ends and its button comes back.
    void cancel();

    bool isRunning() const { return flow_.isRunning(); }

private:
    QCoro::Task<> runTest();
    QCoro::Task<> runSeries(QString host, FlowTicket ticket);
    // Runs the request aside and waits for it on the scheduler; nothing once the test was
    // cancelled.
    template <typename Result, typename Request>
    QCoro::Task<std::optional<Result>> awaitAside(Request request, FlowTicket ticket);
    void showReply(std::optional<int> roundTripMs);

    SingleLatencyTestContext context_;
    FlowSlot flow_;
};

} // namespace qovane
