/*
 * Wires the session's engines together in member order: the network adapters, the IPv6 guard, the
 * route and DNS engines, the dial adapters, the connection view and engine, IP rotation and the
 * latency tester. Later members take references to earlier ones in the initializer list. Callbacks
 * capture this to reach members that exist by the time they are called. The lockout and finish
 * methods pass the user's choices on to the network adapters.
 */
#include "app/SessionEngines.h"

#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/ports/HotkeyService.h"
#include "core/text/ResolveHost.h"
#include "core/view/ControlView.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineBrowserView.h"

#include <QTextStream>

namespace qovane {

// dns is built before dial, so its client-address callback must not run until the constructor has
// finished.
SessionEngines::SessionEngines(SessionEnginesContext context)
    : network(makeNetworkAdapters(context.config)), ipv6(*network.ipv6, network.journal.get()),
      routes({context.state, *network.routes, context.routeTypeIndex, resolveHostIpv4, network.journal.get(), &ipv6}),
      dns({context.state.dns, *network.routes, *network.dns,
           [this, &state = context.state] { return dial.dialer->clientAddress(state.dial.handle); },
           network.journal.get(),
           [this, &localizer = context.localizer] {
               // connectionView is also constructed after dns, so this failure notice likewise
               // depends on the callback running later.
               connectionView.showStatus(localizer.text(QStringLiteral("DNS设置未能生效"),
                                                        QStringLiteral("The DNS setting could not be applied")),
                                         StatusTone::AsBefore);
           }}),
      dial(makeDialAdapters(context.config, context.scheduler, network, ipv6)), connectionView(context.mainWindow),
      connection({context.state,
                  context.config.protocol,
                  connectionView,
                  context.shell,
                  context.localizer,
                  context.scheduler,
                  *dial.dialer,
                  *dial.services,
                  *dial.browserCleaner,
                  context.panel,
                  routes,
                  dns,
                  [&client = context.client, &state = context.state](ServiceRequest request, QList<QString> values) {
                      // The main host and language mode are read from state at each request, not
                      // when the engine was built.
                      return client.post(request, state.service.mainHost, state.languageMode, values);
                  },
                  [&tree = context.tree] { return tree.focusedRow(); },
                  {}}),
      rotation({context.state, connectionView, context.localizer, context.scheduler, *dial.browserCleaner, connection,
                context.browser, context.tree}),
      latencyTester({context.state.lines, context.browser.choice(), context.browser, context.scheduler, *network.echo,
                     latencyWorkers, context.localizer}) {
    // These handlers are set only once every member exists: a hotkey press reaches rotation, and a
    // connection can stop a running batch latency test.
    dial.services->enableServiceRestart();
    context.hotkeys.setPressedHandler([this](int id) { rotation.hotKeyDown(id); });
    connection.setLatencyTestStop([this] { latencyTester.stopBatchTest(); });
    warnOfEmulatedDialling(context);
}

// Returns false and changes nothing when no routes were kept, which includes every run without the
// helper.
bool SessionEngines::adoptKeptLockout() {
    const std::vector<ForwardRow> kept = network.takeKeptLockout();
    if (kept.empty())
        return false;
    // The kept default routes become the route engine's lockout, as if this run had removed them.
    routes.lockout().adoptRemovedDefaultRoutes(kept);
    return true;
}

void SessionEngines::lockoutChosen(bool keep) {
    network.keepLockout(keep);
}

void SessionEngines::finishWithHelper() {
    network.finish();
}

void SessionEngines::warnOfEmulatedDialling(const SessionEnginesContext& context) {
    // Routes and DNS change on the machine while the "VPN" is only pretended: that must never
    // pass for a real connection.
    if (context.config.platform.network != PlatformKind::Native ||
        context.config.platform.dial != PlatformKind::Emulated)
        return;
    // The warning goes to stderr as well as the status line, so it appears even where the window
    // is not seen.
    QTextStream(stderr) << "qovane: dial=emulated: the dial-up is emulated, no tunnel is made\n";
    connectionView.showStatus(context.localizer.text(QStringLiteral("拨号为模拟：不会建立真实的隧道"),
                                                     QStringLiteral("Dial-up is emulated: no real tunnel is made")),
                              StatusTone::AsBefore);
}

} // namespace qovane
