#include "app/DialAdapters.h"

#include "app/NetworkAdapters.h"
#include "app/config/AppConfig.h"
#include "platform/emulated/EmulatedBrowserCleaner.h"
#include "platform/emulated/EmulatedDialServices.h"
#include "platform/emulated/EmulatedDialer.h"
#include "platform/emulated/EmulatedRouteTable.h"
#include "platform/linux/LinuxBrowserCleaner.h"

namespace qovane {

DialAdapters makeDialAdapters(const AppConfig& config, Scheduler& scheduler, RouteTable& routes) {
    const QString scenario = emulationScenario(config);
    auto dialer = std::make_unique<EmulatedDialer>(scheduler, scenario);
    // An emulated line never touches the machine's own table.
    if (auto* emulated = dynamic_cast<EmulatedRouteTable*>(&routes)) {
        dialer->setOnConnected(
            [emulated](const QString& adapter, const QString& address) { emulated->addVpnAdapter(adapter, address); });
        dialer->setOnDisconnected([emulated](const QString& adapter) { emulated->removeVpnAdapter(adapter); });
    }
    DialAdapters adapters;
    adapters.dialer = std::move(dialer);
    adapters.services = std::make_unique<EmulatedDialServices>(scenario);
    // Browsers are cleaned for real only where the client acts on the machine itself, so the
    // demo and the tests never touch a user's browser profiles.
    if (config.platform.network == PlatformKind::Native)
        adapters.browserCleaner = std::make_unique<LinuxBrowserCleaner>();
    else
        adapters.browserCleaner = std::make_unique<EmulatedBrowserCleaner>();
    return adapters;
}

} // namespace qovane
