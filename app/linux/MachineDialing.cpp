#include "app/DialAdapters.h"
#include "app/MachineAdapters.h"
#include "app/NetworkAdapters.h"

#include "adapters/dbus/DbusDialServices.h"
#include "adapters/dbus/DbusDialer.h"
#include "adapters/linux/LinuxBrowserCleaner.h"
#include "adapters/linux/LinuxDialServices.h"
#include "adapters/linux/PppDialer.h"
#include "core/config/AppConfig.h"
#include "core/text/ResolveHost.h"

namespace qovane {
namespace {

// pppd does not route through its tunnel the way Windows' dial-up does; the tunnel routes
// follow its links.
void makeInProcessDialing(DialAdapters& adapters, Scheduler& scheduler, NetworkAdapters& network, Ipv6Guard& ipv6) {
    adapters.tunnelRoutes = std::make_unique<TunnelRoutes>(*network.routes, network.journal.get(), &ipv6);
    auto dialer = std::make_unique<PppDialer>(scheduler);
    TunnelRoutes& tunnelRoutes = *adapters.tunnelRoutes;
    dialer->setOnLinkUp([&tunnelRoutes](const TunnelLink& link) {
        QString server;
        if (resolveHostIpv4(link.serverAddress, server))
            tunnelRoutes.linkUp(link.interfaceName, server);
    });
    dialer->setOnLinkDown([&tunnelRoutes](const TunnelLink& link) { tunnelRoutes.linkDown(link.interfaceName); });
    adapters.dialer = std::move(dialer);
    adapters.services = std::make_unique<LinuxDialServices>();
}

// The helper runs pppd and follows its tunnels' links with the routes itself, so no tunnel
// routes are kept here.
void makeHelperDialing(DialAdapters& adapters, NetworkAdapters& network) {
    const std::shared_ptr<HelperConnection> helper = network.helperLine();
    adapters.dialer = std::make_unique<DbusDialer>(helper);
    adapters.services = std::make_unique<DbusDialServices>(helper);
}

} // namespace

void makeMachineDialing(DialAdapters& adapters, Scheduler& scheduler, NetworkAdapters& network, Ipv6Guard& ipv6) {
    if (throughHelper(PlatformKind::Native))
        makeHelperDialing(adapters, network);
    else
        makeInProcessDialing(adapters, scheduler, network, ipv6);
}

std::unique_ptr<BrowserCleaner> makeMachineBrowserCleaner() {
    return std::make_unique<LinuxBrowserCleaner>();
}

} // namespace qovane
