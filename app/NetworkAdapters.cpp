#include "app/NetworkAdapters.h"

#include "app/config/AppConfig.h"
#include "platform/emulated/EmulatedDnsConfig.h"
#include "platform/emulated/EmulatedRouteTable.h"
#include "platform/linux/NetlinkRouteTable.h"
#include "platform/linux/ResolvConfDnsConfig.h"

#include <QFile>

namespace qovane {
namespace {

// A missing scenario file means the built-in defaults of every key.
QString scenarioText(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

NetworkAdapters makeNetworkAdapters(const AppConfig& config) {
    NetworkAdapters adapters;
    if (config.platform.network == PlatformKind::Native) {
        adapters.routes = std::make_unique<NetlinkRouteTable>();
        adapters.dns = std::make_unique<ResolvConfDnsConfig>();
        return adapters;
    }
    const QString scenario = scenarioText(config.platform.emulationFile);
    adapters.routes = std::make_unique<EmulatedRouteTable>(EmulatedRouteTable::fromScenario(scenario));
    adapters.dns = std::make_unique<EmulatedDnsConfig>(EmulatedDnsConfig::fromScenario(scenario));
    return adapters;
}

} // namespace qovane
