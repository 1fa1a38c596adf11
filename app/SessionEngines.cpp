#include "app/SessionEngines.h"

#include "app/SessionState.h"
#include "app/config/AppConfig.h"
#include "app/util/ResolveHost.h"
#include "lines/LineBrowserView.h"
#include "platform/HotkeyService.h"
#include "service/ServiceClient.h"

namespace qovane {

SessionEngines::SessionEngines(SessionEnginesContext context)
    : network(makeNetworkAdapters(context.config)),
      routes({context.state, *network.routes, context.routeTypeIndex, resolveHostIpv4, network.journal.get()}),
      dns({context.state, *network.routes, *network.dns,
           [this, &state = context.state] { return dial.dialer->clientAddress(state.rasConnHandle); },
           network.journal.get()}),
      dial(makeDialAdapters(context.config, context.scheduler, *network.routes)),
      connection(
          {context.state,
           context.config.protocol,
           context.mainWindow,
           context.shell,
           context.localizer,
           context.scheduler,
           *dial.dialer,
           *dial.services,
           *dial.browserCleaner,
           context.panel,
           routes,
           dns,
           [&client = context.client, &state = context.state](ServiceRequest request, const QList<QString>& values) {
               return client.post(request, state.mainHost, state.languageMode, values);
           },
           [&tree = context.tree] { return tree.focusedRow(); },
           {}}),
      rotation({context.state, context.mainWindow, context.localizer, context.scheduler, *dial.browserCleaner,
                connection, context.browser, context.tree}),
      latencyTester({context.state, context.mainWindow, context.browser, context.scheduler, *network.echo,
                     latencyWorkers, context.localizer}) {
    dial.services->enableDebugPrivilege();
    context.hotkeys.setPressedHandler([this](int id) { rotation.hotKeyDown(id); });
    connection.setLatencyTestStop([this] { latencyTester.stopBatchTest(); });
}

} // namespace qovane
