#pragma once

#include <QString>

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
// dialog. Runs on the interface thread with its button disabled; each request
// waits on a thread aside while the interface keeps handling events, so the dialog shows every
// line as it comes and the windows stay responsive. Independent of the batch test.
class SingleLatencyTest {
public:
    static constexpr int requests = 7;
    static constexpr int payloadBytes = 32;
    static constexpr int timeoutMs = 1000;
    static constexpr int dialogRight = 300;
    static constexpr int dialogDown = 20;

    explicit SingleLatencyTest(SingleLatencyTestContext context);

    void testCurrentLine();
    // The dialog's retry button: a fresh list, then the test again. Ignored while one runs.
    void retry();

    bool isRunning() const { return running_; }

private:
    void runSeries(const QString& host);
    // Runs the request aside and handles events until it is done; nothing once the
    // application is quitting, which ends the wait early.
    template <typename Result, typename Request> std::optional<Result> awaitAside(Request request);
    void showReply(std::optional<int> roundTripMs);

    SingleLatencyTestContext context_;
    bool running_ = false;
};

} // namespace qovane
