#include "app/MachineAdapters.h"
#include "app/DialAdapters.h"
#include "app/NetworkAdapters.h"

#include "adapters/windows/IcmpEchoService.h"
#include "adapters/windows/RasDialer.h"
#include "adapters/windows/RegistryDnsConfig.h"
#include "adapters/windows/WinDialServices.h"
#include "adapters/windows/WinInetBrowserCleaner.h"
#include "adapters/windows/WinIpv6Blocker.h"
#include "adapters/windows/WinRouteTable.h"
#include "core/config/AppConfig.h"

#include <QDir>

namespace qovane {
namespace {

// In the machine's program data, which only administrators change; the client runs as one.
QString journalPath(const AppConfig& config) {
    QString folder = config.platform.settingsDir;
    if (folder.isEmpty())
        folder = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramData")) + QLatin1String("/Qovane");
    QDir().mkpath(folder);
    return folder + QLatin1String("/network.journal");
}

} // namespace

// The Windows client runs with administrator rights (its manifest asks for them), so it changes
// the machine itself; there is no helper, no kept lockout and nothing to tell one.
void makeMachineNetwork(NetworkAdapters& adapters, const AppConfig& config) {
    adapters.routes = std::make_unique<WinRouteTable>();
    adapters.dns = std::make_unique<RegistryDnsConfig>();
    adapters.echo = std::make_unique<IcmpEchoService>();
    adapters.ipv6 = std::make_unique<WinIpv6Blocker>();
    adapters.journal = std::make_unique<NetworkJournal>(journalPath(config));
}

std::vector<ForwardRow> NetworkAdapters::takeKeptLockout() {
    return {};
}

void NetworkAdapters::keepLockout(bool) {}

void NetworkAdapters::finish() {}

// Windows' dial-up routes through the tunnel itself, so no tunnel routes are kept.
void makeMachineDialing(DialAdapters& adapters, Scheduler&, NetworkAdapters&, Ipv6Guard&) {
    adapters.dialer = std::make_unique<RasDialer>();
    adapters.services = std::make_unique<WinDialServices>();
}

std::unique_ptr<BrowserCleaner> makeMachineBrowserCleaner() {
    return std::make_unique<WinInetBrowserCleaner>();
}

} // namespace qovane
