#include "app/NetworkAdapters.h"

#include "adapters/dbus/DbusDnsConfig.h"
#include "adapters/dbus/DbusIpv6Blocker.h"
#include "adapters/dbus/DbusRouteTable.h"
#include "adapters/dbus/HelperConnection.h"
#include "adapters/dbus/HelperSession.h"
#include "adapters/emulated/EmulatedDnsConfig.h"
#include "adapters/emulated/EmulatedEchoService.h"
#include "adapters/emulated/EmulatedIpv6Blocker.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "adapters/linux/FileSettingsStore.h"
#include "adapters/linux/LinuxEchoService.h"
#include "adapters/linux/NetlinkIpv6Blocker.h"
#include "adapters/linux/NetlinkRouteTable.h"
#include "adapters/linux/ResolvConfDnsConfig.h"
#include "core/config/AppConfig.h"
#include "core/text/BoundedRead.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace qovane {
namespace {

// A tester's scenario fills a page or two; a file far longer is not one, and the built-in
// scenario runs instead of the program reading it whole.
constexpr qint64 maxScenarioBytes = 1024 * 1024;

// Beside the machine-wide settings, which only an administrator can change.
QString journalPath(const AppConfig& config) {
    const QString machineFile = FileSettingsStore::defaultPaths(config.platform.settingsDir).machineFile;
    return QFileInfo(machineFile).absolutePath() + QLatin1String("/network.journal");
}

// The helper journals every change it makes for the client and follows the tunnels it dials,
// so the client keeps no journal of its own.
void makeHelperNetwork(NetworkAdapters& adapters) {
    const std::shared_ptr<HelperConnection> helper = adapters.helperLine();
    adapters.routes = std::make_unique<DbusRouteTable>(helper, std::make_unique<NetlinkRouteTable>());
    adapters.dns = std::make_unique<DbusDnsConfig>(helper, std::make_unique<ResolvConfDnsConfig>());
    adapters.echo = std::make_unique<LinuxEchoService>();
    adapters.ipv6 = std::make_unique<DbusIpv6Blocker>(helper);
    adapters.networkThroughHelper = true;
}

} // namespace

NetworkAdapters::NetworkAdapters() = default;
NetworkAdapters::NetworkAdapters(NetworkAdapters&&) noexcept = default;
NetworkAdapters::~NetworkAdapters() = default;

bool throughHelper(PlatformKind kind) {
    return kind == PlatformKind::Native && geteuid() != 0;
}

QString emulationScenario(const AppConfig& config) {
    QFile file(config.platform.emulationFile);
    if (config.platform.emulationFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(readAtMost(file, maxScenarioBytes).value_or(QByteArray()));
}

RecoveryReport NetworkAdapters::recoverLeftovers() {
    if (!journal)
        return {};
    return recoverNetwork(journal->path(), *routes, *dns, ipv6.get());
}

std::vector<ForwardRow> NetworkAdapters::takeKeptLockout() {
    if (!networkThroughHelper)
        return {};
    return helperSession->takeKeptLockout();
}

std::shared_ptr<HelperConnection> NetworkAdapters::helperLine() {
    if (!helper) {
        helper = std::make_shared<HelperConnection>();
        helperSession = std::make_unique<HelperSession>(helper);
    }
    return helper;
}

NetworkAdapters makeNetworkAdapters(const AppConfig& config) {
    NetworkAdapters adapters;
    if (throughHelper(config.platform.network)) {
        makeHelperNetwork(adapters);
        return adapters;
    }
    if (config.platform.network == PlatformKind::Native) {
        adapters.routes = std::make_unique<NetlinkRouteTable>();
        adapters.dns = std::make_unique<ResolvConfDnsConfig>();
        adapters.echo = std::make_unique<LinuxEchoService>();
        adapters.ipv6 = std::make_unique<NetlinkIpv6Blocker>();
        adapters.journal = std::make_unique<NetworkJournal>(journalPath(config));
        return adapters;
    }
    const QString scenario = emulationScenario(config);
    adapters.routes = std::make_unique<EmulatedRouteTable>(EmulatedRouteTable::fromScenario(scenario));
    adapters.dns = std::make_unique<EmulatedDnsConfig>(EmulatedDnsConfig::fromScenario(scenario));
    adapters.echo = std::make_unique<EmulatedEchoService>(scenario);
    adapters.ipv6 = std::make_unique<EmulatedIpv6Blocker>();
    return adapters;
}

} // namespace qovane
