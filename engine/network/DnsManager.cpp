#include "engine/network/DnsManager.h"

#include "core/ports/DnsConfig.h"
#include "core/ports/RouteTable.h"
#include "engine/common/SessionState.h"
#include "engine/network/NetworkJournal.h"

#include <QStringList>

#include <optional>

namespace qovane {
namespace {

const QString kindByHand = QStringLiteral("2");
const QString kindFromDhcp = QStringLiteral("3");

// Forward-table addresses are in network byte order, so the first dotted octet is the
// lowest-order byte.
QString dottedText(quint32 address) {
    QStringList octets;
    for (int shift = 0; shift < 32; shift += 8)
        octets.append(QString::number((address >> shift) & 0xFF));
    return octets.join(QLatin1Char('.'));
}

// The table is sorted by destination, so with a default route present its first row is that
// route and the next hop is the local gateway.
std::optional<QString> firstNextHop(const RouteTable& routes) {
    const auto table = routes.forwardTable();
    if (!table || table->empty())
        return std::nullopt;
    return dottedText(table->front().nextHop);
}

} // namespace

bool DnsManager::discoverLocalDns() {
    const auto gateway = firstNextHop(context_.routes);
    if (!gateway)
        return false;
    startupGateway_ = *gateway;
    const QString adapter = adapterWithGateway(startupGateway_);
    if (adapter.isEmpty())
        return true;
    context_.dnsState.localAdapterKey = adapter;
    readLocalServers();
    return true;
}

// An adapter whose settings cannot be opened keeps what was read so far, like a start-up
// without any servers.
void DnsManager::readLocalServers() {
    DnsSessionState& session = context_.dnsState;
    const auto byHand = context_.dns.nameServer(session.localAdapterKey);
    if (!byHand)
        return;
    session.localServers = *byHand;
    session.localKind = kindByHand;
    if (!session.localServers.isEmpty())
        return;
    const auto fromDhcp = context_.dns.dhcpNameServer(session.localAdapterKey);
    if (!fromDhcp)
        return;
    session.localServers = *fromDhcp;
    session.localKind = kindFromDhcp;
}

bool DnsManager::setLocalDns(const QString& servers) {
    if (servers.isEmpty())
        return true;
    // Without a local adapter the key would name the interfaces key itself; never write there.
    if (!context_.dnsState.localAdapterKey.isEmpty() && !writeNameServer(context_.dnsState.localAdapterKey, servers))
        return false;
    context_.dnsState.inForce = DnsInForce::sessionServers;
    return true;
}

bool DnsManager::setVpnDns(const QString& servers) {
    if (servers.isEmpty())
        return true;
    const QString clientAddress = context_.vpnClientAddress ? context_.vpnClientAddress() : QString();
    const QString adapter = adapterWithAddress(clientAddress);
    if (!adapter.isEmpty() && !writeNameServer(adapter, servers))
        return false;
    context_.dnsState.inForce = DnsInForce::sessionServers;
    return true;
}

bool DnsManager::applySessionDns() {
    const DnsSessionState& session = context_.dnsState;
    if (session.inForce != DnsInForce::localServers || session.presetServers.isEmpty())
        return true;
    if (setLocalDns(session.presetServers) && setVpnDns(session.presetServers))
        return true;
    if (context_.presetRefused)
        context_.presetRefused();
    return false;
}

bool DnsManager::restoreLocalDns() {
    DnsSessionState& session = context_.dnsState;
    if (session.inForce != DnsInForce::sessionServers)
        return true;
    const QString servers = session.localKind == kindByHand ? session.localServers : QString(clearText);
    if (!setLocalDns(servers))
        return false;
    session.inForce = DnsInForce::localServers;
    // The VPN adapter's entry goes too: its connection is over whenever the local servers come
    // back, and where all adapters share one resolver its "earlier" value is the session's own.
    if (context_.journal)
        context_.journal->forgetAllDns();
    return true;
}

bool DnsManager::writeNameServer(const QString& adapter, const QString& servers) {
    NetworkJournal* journal = context_.journal;
    const bool recorded =
        journal && journal->recordDnsChanged(adapter, context_.dns.nameServer(adapter).value_or(QString()));
    const bool written = context_.dns.setNameServer(adapter, servers == clearText ? QString() : servers);
    if (!written && recorded)
        journal->forgetDns(adapter);
    return written;
}

QString DnsManager::adapterWithGateway(const QString& gateway) const {
    for (const AdapterInfo& adapter : context_.routes.adapters()) {
        if (adapter.firstGateway == gateway)
            return adapter.name;
    }
    return {};
}

QString DnsManager::adapterWithAddress(const QString& address) const {
    if (address.isEmpty())
        return {};
    for (const AdapterInfo& adapter : context_.routes.adapters()) {
        if (adapter.firstAddress == address)
            return adapter.name;
    }
    return {};
}

} // namespace qovane
