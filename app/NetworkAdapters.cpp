/*
 * Builds the route, DNS, echo and IPv6 adapters the configuration chooses. Native ones come from
 * makeMachineNetwork; emulated ones are all started from one scenario text. Undoing a previous
 * run's leftovers needs the journal, which the emulated setup never creates.
 */
#include "app/NetworkAdapters.h"

#include "adapters/emulated/EmulatedDnsConfig.h"
#include "adapters/emulated/EmulatedEchoService.h"
#include "adapters/emulated/EmulatedIpv6Blocker.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "app/MachineAdapters.h"
#include "core/config/AppConfig.h"
#include "core/text/BoundedRead.h"

#include <QFile>

namespace qovane {
namespace {

// A tester's scenario fills a page or two; a file far longer is not one, and the built-in
// scenario runs instead of the program reading it whole.
constexpr qint64 maxScenarioBytes = 1024 * 1024;

} // namespace

NetworkAdapters::NetworkAdapters() = default;
NetworkAdapters::NetworkAdapters(NetworkAdapters&&) noexcept = default;
NetworkAdapters::~NetworkAdapters() = default;

QString emulationScenario(const AppConfig& config) {
    QFile file(config.platform.emulationFile);
    // A file that is unnamed, missing or unreadable gives an empty scenario, not an error.
    if (config.platform.emulationFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // When readAtMost gives no value, the text is empty. Invalid UTF-8 is replaced rather than
    // refused.
    return QString::fromUtf8(readAtMost(file, maxScenarioBytes).value_or(QByteArray()));
}

RecoveryReport NetworkAdapters::recoverLeftovers() {
    // Without a journal there is nothing recorded to undo, so an empty report comes back.
    if (!journal)
        return {};
    return recoverNetwork(journal->path(), *routes, *dns, ipv6.get());
}

NetworkAdapters makeNetworkAdapters(const AppConfig& config) {
    NetworkAdapters adapters;
    if (config.platform.network == PlatformKind::Native) {
        makeMachineNetwork(adapters, config);
        return adapters;
    }
    // The scenario is read once and handed to every emulated adapter, so they all describe the
    // same network.
    const QString scenario = emulationScenario(config);
    adapters.routes = std::make_unique<EmulatedRouteTable>(EmulatedRouteTable::fromScenario(scenario));
    adapters.dns = std::make_unique<EmulatedDnsConfig>(EmulatedDnsConfig::fromScenario(scenario));
    adapters.echo = std::make_unique<EmulatedEchoService>(scenario);
    adapters.ipv6 = std::make_unique<EmulatedIpv6Blocker>();
    return adapters;
}

} // namespace qovane
