/*
 * Runs the single latency test. runTest checks the line box, looks up its value, unscrambles the
 * address, takes a flow ticket and shows the dialog. runSeries then resolves the host and sends
 * the echo requests one at a time. Each blocking call goes to a worker through awaitAside, which
 * polls the scheduler and checks the ticket, so a cancel ends the series at the next poll. Each
 * reply or timeout becomes one dialog line through showReply.
 */
#include "engine/lines/SingleLatencyTest.h"

#include "core/i18n/Localizer.h"
#include "core/ports/EchoService.h"
#include "core/ports/Scheduler.h"
#include "core/text/ResolveHost.h"
#include "core/text/TextTools.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LatencyTexts.h"
#include "engine/lines/LatencyWorkers.h"
#include "engine/lines/LineCatalog.h"
#include "engine/lines/LineChoiceView.h"
#include "engine/lines/SingleTestView.h"
#include "protocol/Scramble.h"

#include <atomic>
#include <memory>

namespace qovane {
namespace {

const QString errorText = QStringLiteral("发生错误，请关闭程序再重新运行");

// How often a wait looks whether its request is done. The round trip is timed where the
// request runs, so this only delays the line by a few milliseconds, never its figure.
constexpr int pollMs = 10;

// The line name: the text of the line box up to its first comma.
QString lineLabel(const QString& lineBoxText) {
    return splitText(lineBoxText, QStringLiteral(","), 5).constFirst();
}

} // namespace

SingleLatencyTest::SingleLatencyTest(SingleLatencyTestContext context) : context_(context) {}

void SingleLatencyTest::testCurrentLine() {
    runTest();
}

void SingleLatencyTest::retry() {
    // The list is cleared here as well because runTest returns before its own clearing when no
    // line or no value is found, which would leave the previous list showing.
    context_.dialog.clearLines();
    runTest();
}

void SingleLatencyTest::cancel() {
    // A series that finished uncancelled already re-enabled its button in runTest.
    if (!flow_.isRunning())
        return;
    flow_.cancel();
    context_.choice.setSingleTestEnabled(true);
}

QCoro::Task<> SingleLatencyTest::runTest() {
    LineChoiceView& choice = context_.choice;
    const QString line = choice.currentLine();
    // Text containing this phrase, or only blanks, means no line is chosen, so the user is sent to
    // the line box instead.
    if (line.contains(QStringLiteral("选择服务器"), Qt::CaseInsensitive) || line.trimmed().isEmpty()) {
        choice.focusLineBox();
        co_return;
    }
    const LineCatalog* catalog = context_.lines.catalog.get();
    // No catalogue, an unknown region or an unknown line each give an empty value and the error
    // notice.
    const QString value = catalog ? catalog->lineValue(choice.selectedRegion(), line) : QString();
    if (value.isEmpty()) {
        choice.showMessage(
            MessageKind::Notice,
            context_.localizer.text(errorText, QStringLiteral("Error occurred, please close the program to run")));
        co_return;
    }
    // The first comma field of the value holds the scrambled address.
    const QString host = unscrambleLineAddress(lineLabel(value), context_.scramble);

    // The ticket is taken only once a host is known, so an early return leaves flow_ as it was.
    const FlowTicket ticket = flow_.start();
    context_.dialog.clearLines();
    context_.dialog.setTexts(context_.localizer.text(QStringLiteral("速度测试"), QStringLiteral("Test Speed")),
                             context_.localizer.text(QStringLiteral("重新测试"), QStringLiteral("Retry Test")));
    context_.dialog.showBesideMainWindow(dialogRight, dialogDown);
    choice.setSingleTestEnabled(false);
    // Held in its own statement: GCC 12 mishandles some temporaries inside a co_await
    // expression, and here one corrupted the heap.
    QCoro::Task<> series = runSeries(host, ticket);
    co_await series;
    // A cancelled run leaves the button alone: either cancel has already enabled it, or a newer
    // run now owns it.
    if (ticket.cancelled())
        co_return;
    choice.setSingleTestEnabled(true);
}

QCoro::Task<> SingleLatencyTest::runSeries(QString host, FlowTicket ticket) {
    // A name that cannot be resolved fails the first request, which ends the series.
    QCoro::Task<std::optional<QString>> resolving = awaitAside<QString>(
        [host] {
            QString resolved;
            return resolveHostIpv4(host, resolved) ? resolved : QString();
        },
        ticket);
    const std::optional<QString> address = co_await resolving;
    // No value means the run was cancelled; an empty value means the name did not resolve, and
    // then no request is sent.
    if (!address || address->isEmpty())
        co_return;
    EchoService& echo = context_.echo;
    for (int i = 0; i < requests; ++i) {
        QCoro::Task<std::optional<std::optional<int>>> echoing = awaitAside<std::optional<int>>(
            [&echo, target = *address] { return echo.echo(target, payloadBytes, 0, timeoutMs); }, ticket);
        const std::optional<std::optional<int>> roundTrip = co_await echoing;
        // An empty outer result means cancellation. An empty inner result is a request without a
        // reply, and it is still shown as a line.
        if (!roundTrip)
            co_return;
        showReply(*roundTrip);
    }
}

template <typename Result, typename Request>
QCoro::Task<std::optional<Result>> SingleLatencyTest::awaitAside(Request request, FlowTicket ticket) {
    struct Outcome {
        std::atomic<bool> done{false};
        Result value{};
    };
    // The outcome is shared so that a worker still running after a cancelled wait writes into
    // storage it co-owns. The release store makes the value visible to the acquire load once done
    // reads true.
    const auto outcome = std::make_shared<Outcome>();
    context_.workers.runAside([outcome, request = std::move(request)] {
        outcome->value = request();
        outcome->done.store(true, std::memory_order_release);
    });
    Scheduler& scheduler = context_.scheduler;
    while (!outcome->done.load(std::memory_order_acquire)) {
        co_await scheduler.pause(pollMs);
        if (ticket.cancelled())
            co_return std::nullopt;
    }
    co_return outcome->value;
}

void SingleLatencyTest::showReply(std::optional<int> roundTripMs) {
    LineChoiceView& choice = context_.choice;
    const QString line = choice.currentLine();
    // The label comes from the line box as it stands at each reply, not as it was when the test
    // started.
    if (line.isEmpty())
        choice.showMessage(MessageKind::Notice,
                           context_.localizer.text(errorText, QStringLiteral("The error occurred, please retry")));
    context_.dialog.addLine(singleTestLine(lineLabel(line), roundTripMs));
}

} // namespace qovane
