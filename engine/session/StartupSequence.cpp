/*
 * Runs the main window's one-time start-up steps after a one-second pause, tracked by
 * state.startup moving from NotStarted to Pending to Done. A FlowSlot ticket lets cancel() stop
 * the sequence during the pause; after it, the stage is Done and eight steps run in order, each
 * through guarded, so an exception skips only that step. The steps restore the line choice and
 * region, derive the account check seeds, apply the route mode, show the line label, read the
 * local DNS, load the panel settings and open two web pages.
 */
#include "engine/session/StartupSequence.h"

#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/ports/Scheduler.h"
#include "core/view/ShellView.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineChoiceView.h"
#include "engine/network/DnsManager.h"
#include "engine/network/RouteEngine.h"
#include "engine/settings/SessionSettings.h"
#include "protocol/AccountDigests.h"
#include "protocol/ServiceRequests.h"

#include <exception>

namespace qovane {
namespace {

// Only std::exception is caught, and the failure is dropped without a report.
void guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace

StartupSequence::StartupSequence(StartupContext context) : context_(context) {}

QCoro::Task<> StartupSequence::windowShown() {
    // Pending and Done both return at once, so a second show during the pause starts nothing.
    if (context_.state.startup != StartupStage::NotStarted)
        co_return;
    context_.state.startup = StartupStage::Pending;
    const FlowTicket ticket = flow_.start();
    co_await context_.scheduler.pause(delayMs);
    // Cancelled during the pause, the stage stays Pending, so the steps never run in this process,
    // even on a later show.
    if (ticket.cancelled())
        co_return;
    // Marked done before any step runs: a step that lets events run (a page fetch) must not
    // see the sequence as still due.
    context_.state.startup = StartupStage::Done;
    guarded([this] { restoreLineSelection(); });
    guarded([this] { context_.browser.clickRememberedRegion(); });
    guarded([this] { makeCheckSeeds(); });
    // routeTypeIndex is called inside the guard, so an empty function's std::bad_function_call is
    // swallowed too.
    guarded([this] { context_.routes.routeModeChanged(context_.routeTypeIndex()); });
    guarded([this] { showLineLabel(); });
    guarded([this] { readLocalDns(); });
    guarded([this] { context_.panel.loadSettings(); });
    guarded([this] { showPages(); });
}

void StartupSequence::restoreLineSelection() {
    if (!context_.browser.restoreLineSelection())
        context_.browser.selectFirstRegion();
}

void StartupSequence::makeCheckSeeds() {
    SessionState& state = context_.state;
    const CheckSeeds seeds =
        qovane::makeCheckSeeds(state.account.userDigest, state.account.passwordDigest, context_.config.protocol);
    state.account.checkSeedA = seeds.seedA;
    state.account.checkSeedB = seeds.seedB;
}

void StartupSequence::showLineLabel() {
    context_.choice.showCurrentLine(context_.localizer.text(QStringLiteral("当前节点："), QStringLiteral("Line:")) +
                                    context_.choice.currentLine());
}

// Without a readable route table the local DNS state stays unset, so no session touches DNS.
void StartupSequence::readLocalDns() {
    if (context_.dns.discoverLocalDns())
        context_.state.dns.inForce = DnsInForce::localServers;
}

void StartupSequence::showPages() {
    // Both pages share one base under the main host: base plus maintop.htm and news.htm.
    const QString base = serviceBaseUrl(context_.state.service.mainHost) + QLatin1String("/qvclient61032/");
    context_.shell.navigate(QStringLiteral("web1"), base + QLatin1String("maintop.htm"));
    context_.shell.navigate(QStringLiteral("web2"), base + QLatin1String("news.htm"));
}

} // namespace qovane
