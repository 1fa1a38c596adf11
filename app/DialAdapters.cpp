#include "app/DialAdapters.h"

#include "adapters/emulated/EmulatedBrowserCleaner.h"
#include "adapters/emulated/EmulatedDialServices.h"
#include "adapters/emulated/EmulatedDialer.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "app/MachineAdapters.h"
#include "app/NetworkAdapters.h"
#include "core/config/AppConfig.h"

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

} // namespace

DialAdapters makeDialAdapters(const AppConfig& config, Scheduler& scheduler, NetworkAdapters& network,
                              Ipv6Guard& ipv6) {
    DialAdapters adapters;
    if (config.platform.dial == PlatformKind::Native)
        makeMachineDialing(adapters, scheduler, network, ipv6);
    else
        makeEmulatedDialing(adapters, emulationScenario(config), scheduler, *network.routes);
    // Browsers are cleaned for real only where the client acts on the machine itself, so the
    // demo and the tests never touch a user's browser profiles.
    if (config.platform.network == PlatformKind::Native)
        adapters.browserCleaner = makeMachineBrowserCleaner();
    else
        adapters.browserCleaner = std::make_unique<EmulatedBrowserCleaner>();
    return adapters;
}

} // namespace qovane
