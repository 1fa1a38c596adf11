/*
 * Chooses how the client changes the machine's network on Linux. A native platform run without
 * root goes through a D-Bus helper; root or another platform kind uses netlink, resolv.conf and a
 * local journal directly. helperLine creates the helper connection and its session once, and every
 * adapter that needs them shares those two objects. The lockout and finish methods talk to that
 * session and do nothing, or return nothing, when no helper is in use.
 */
#include "app/MachineAdapters.h"
#include "app/NetworkAdapters.h"

#include "adapters/dbus/DbusDnsConfig.h"
#include "adapters/dbus/DbusIpv6Blocker.h"
#include "adapters/dbus/DbusRouteTable.h"
#include "adapters/dbus/HelperConnection.h"
#include "adapters/dbus/HelperSession.h"
#include "adapters/linux/FileSettingsStore.h"
#include "adapters/linux/LinuxEchoService.h"
#include "adapters/linux/NetlinkIpv6Blocker.h"
#include "adapters/linux/NetlinkRouteTable.h"
#include "adapters/linux/ResolvConfDnsConfig.h"
#include "core/config/AppConfig.h"

#include <QFileInfo>

#include <unistd.h>

namespace qovane {
namespace {

// Beside the machine-wide settings, which only an administrator can change.
QString journalPath(const AppConfig& config) {
    // E.g. a machine file at /a/b/settings.ini gives /a/b/network.journal.
    const QString machineFile = FileSettingsStore::defaultPaths(config.platform.settingsDir).machineFile;
    return QFileInfo(machineFile).absolutePath() + QLatin1String("/network.journal");
}

// The helper journals every change it makes for the client and follows the tunnels it dials,
// so the client keeps no journal of its own.
void makeHelperNetwork(NetworkAdapters& adapters) {
    const std::shared_ptr<HelperConnection> helper = adapters.helperLine();
    // The helper-backed route table and DNS config are each also given a local netlink or
    // resolv.conf adapter.
    adapters.routes = std::make_unique<DbusRouteTable>(helper, std::make_unique<NetlinkRouteTable>());
    adapters.dns = std::make_unique<DbusDnsConfig>(helper, std::make_unique<ResolvConfDnsConfig>());
    adapters.echo = std::make_unique<LinuxEchoService>();
    adapters.ipv6 = std::make_unique<DbusIpv6Blocker>(helper);
    // Only this flag lets takeKeptLockout ask the helper session; the direct path leaves it unset.
    adapters.networkThroughHelper = true;
}

} // namespace

bool throughHelper(PlatformKind kind) {
    // Root changes the network itself, so only a native platform run by another user needs the
    // helper.
    return kind == PlatformKind::Native && geteuid() != 0;
}

void makeMachineNetwork(NetworkAdapters& adapters, const AppConfig& config) {
    if (throughHelper(config.platform.network)) {
        makeHelperNetwork(adapters);
        return;
    }
    adapters.routes = std::make_unique<NetlinkRouteTable>();
    adapters.dns = std::make_unique<ResolvConfDnsConfig>();
    adapters.echo = std::make_unique<LinuxEchoService>();
    adapters.ipv6 = std::make_unique<NetlinkIpv6Blocker>();
    // Only the direct path journals its changes; the helper path leaves journal empty.
    adapters.journal = std::make_unique<NetworkJournal>(journalPath(config));
}

std::vector<ForwardRow> NetworkAdapters::takeKeptLockout() {
    if (!networkThroughHelper)
        return {};
    return helperSession->takeKeptLockout();
}

void NetworkAdapters::keepLockout(bool keep) {
    if (helperSession)
        helperSession->keepLockout(keep);
}

void NetworkAdapters::finish() {
    if (helperSession)
        helperSession->finish();
}

std::shared_ptr<HelperConnection> NetworkAdapters::helperLine() {
    if (!helper) {
        // Created on the first call only; later calls return the same connection, so routes, DNS,
        // IPv6 and dialing share one helper and one session.
        helper = std::make_shared<HelperConnection>();
        helperSession = std::make_shared<HelperSession>(helper);
    }
    return helper;
}

} // namespace qovane
