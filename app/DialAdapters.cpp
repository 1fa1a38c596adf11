#include "app/DialAdapters.h"

#include "adapters/dbus/DbusDialServices.h"
#include "adapters/dbus/DbusDialer.h"
#include "adapters/emulated/EmulatedBrowserCleaner.h"
#include "adapters/emulated/EmulatedDialServices.h"
#include "adapters/emulated/EmulatedDialer.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "adapters/linux/LinuxBrowserCleaner.h"
#include "adapters/linux/LinuxDialServices.h"
#include "adapters/linux/PppDialer.h"
#include "app/NetworkAdapters.h"
#include "core/config/AppConfig.h"
#include "core/text/ResolveHost.h"

namespace qovane {
namespace {

void makeEmulatedDialing(DialAdapters& adapters, const QString& scenario, Scheduler& scheduler, RouteTable& routes) {
    auto dialer = std::make_unique<EmulatedDialer>(scheduler, scenario);
    // An emulated line never touches the machine's own table.
    if (auto* emulated = dynamic_cast<EmulatedRouteTable*>(&routes)) {
        dialer->setOnConnected(
            [emulated](const QString& adapter, const QString& address) { emulated->addVpnAdapter(adapter, address); });
        dialer->setOnDisconnected([emulated](const QString& adapter) { emulated->removeVpnAdapter(adapter); });
    }
    adapters.dialer = std::move(dialer);
    adapters.services = std::make_unique<EmulatedDialServices>(scenario);
}

void makeNativeDialing(DialAdapters& adapters, Scheduler& scheduler, NetworkAdapters& network, Ipv6Guard& ipv6) {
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

DialAdapters makeDialAdapters(const AppConfig& config, Scheduler& scheduler, NetworkAdapters& network,
                              Ipv6Guard& ipv6) {
    DialAdapters adapters;
    if (throughHelper(config.platform.dial))
        makeHelperDialing(adapters, network);
    else if (config.platform.dial == PlatformKind::Native)
        makeNativeDialing(adapters, scheduler, network, ipv6);
    else
        makeEmulatedDialing(adapters, emulationScenario(config), scheduler, *network.routes);
    // Browsers are cleaned for real only where the client acts on the machine itself, so the
    // demo and the tests never touch a user's browser profiles.
    if (config.platform.network == PlatformKind::Native)
        adapters.browserCleaner = std::make_unique<LinuxBrowserCleaner>();
    else
        adapters.browserCleaner = std::make_unique<EmulatedBrowserCleaner>();
    return adapters;
}

} // namespace qovane
