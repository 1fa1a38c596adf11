/*
 * Holds a forward table, a neighbour list and adapters in memory. fromScenario seeds one LAN
 * adapter with its routes. Every insertion goes through addRow, which re-sorts the rows by
 * destination and then metric. The read methods answer nothing while a test marks a table
 * unreadable.
 */
#include "adapters/emulated/EmulatedRouteTable.h"

#include "core/ports/RouteAddress.h"
#include "core/text/IniText.h"

#include <QtEndian>

#include <algorithm>

namespace qovane {
namespace {

// Type and protocol values written into the rows this file builds.
constexpr quint32 directType = 3;
constexpr quint32 indirectType = 4;
constexpr quint32 localProtocol = 2;
constexpr quint32 networkManagementProtocol = 3;

QString lanValue(const IniText& ini, const QString& key, const QString& fallback) {
    for (const IniEntry& entry : ini.entries) {
        if (entry.section == QLatin1String("lan") && entry.key == key)
            return entry.value;
    }
    return fallback;
}

// Strips dash and colon separators, so "52-54-00-12-34-56" and "52:54:00:12:34:56" give the same
// six bytes.
QByteArray macBytes(QString text) {
    text.remove(QLatin1Char('-')).remove(QLatin1Char(':'));
    return QByteArray::fromHex(text.toLatin1());
}

// Rows hold the first octet in the lowest byte; swapped, the values order like the dotted texts.
bool sortsBefore(const ForwardRow& a, const ForwardRow& b) {
    const quint32 left = qFromBigEndian(a.destination);
    const quint32 right = qFromBigEndian(b.destination);
    if (left != right)
        return left < right;
    // Equal destinations, such as several default routes, go lowest metric first; stable_sort
    // keeps equal rows in insertion order.
    return a.metric1 < b.metric1;
}

// Metric, type and protocol are not compared, so a row differing only in metric is the same route.
bool sameRoute(const ForwardRow& a, const ForwardRow& b) {
    return a.destination == b.destination && a.mask == b.mask && a.nextHop == b.nextHop &&
           a.interfaceIndex == b.interfaceIndex;
}

// Metrics and other fields keep ForwardRow's defaults.
ForwardRow route(quint32 destination, quint32 mask, quint32 nextHop, quint32 interfaceIndex, quint32 type) {
    ForwardRow row;
    row.destination = destination;
    row.mask = mask;
    row.nextHop = nextHop;
    row.interfaceIndex = interfaceIndex;
    row.type = type;
    row.protocol = localProtocol;
    return row;
}

} // namespace

EmulatedRouteTable EmulatedRouteTable::fromScenario(const QString& iniText) {
    const IniText ini = parseIniText(iniText);
    const QString address = lanValue(ini, QStringLiteral("address"), QStringLiteral("192.0.2.2"));
    const QString gateway = lanValue(ini, QStringLiteral("gateway"), QStringLiteral("192.0.2.1"));
    const quint32 addressValue = routeValueFromText(address);
    const quint32 gatewayValue = routeValueFromText(gateway);
    const quint32 netmask24 = routeValueFromText(QStringLiteral("255.255.255.0"));

    EmulatedRouteTable table;
    table.addAdapter({lanValue(ini, QStringLiteral("adapter"), QStringLiteral("eth0")), lanIndex, gateway, address,
                      macBytes(lanValue(ini, QStringLiteral("mac"), QStringLiteral("52-54-00-12-34-56")))});
    table.addRow(route(0, 0, gatewayValue, lanIndex, indirectType));
    table.addRow(route(addressValue & netmask24, netmask24, addressValue, lanIndex, directType));
    table.addNeighbour({gatewayValue, lanIndex});
    return table;
}

std::optional<std::vector<ForwardRow>> EmulatedRouteTable::forwardTable() const {
    if (!forwardReadable_)
        return std::nullopt;
    return rows_;
}

std::optional<std::vector<NeighbourRow>> EmulatedRouteTable::neighbourTable() const {
    if (!neighbourReadable_)
        return std::nullopt;
    return neighbours_;
}

bool EmulatedRouteTable::createRoute(const ForwardRow& row) {
    const bool exists =
        std::any_of(rows_.begin(), rows_.end(), [&row](const ForwardRow& held) { return sameRoute(held, row); });
    if (exists)
        return false;
    addRow(row);
    return true;
}

// Removes only the first match; addRow can insert duplicates that createRoute refuses.
bool EmulatedRouteTable::deleteRoute(const ForwardRow& row) {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&row](const ForwardRow& held) { return sameRoute(held, row); });
    if (found == rows_.end())
        return false;
    rows_.erase(found);
    return true;
}

quint32 EmulatedRouteTable::addVpnAdapter(const QString& name, const QString& address) {
    // One above the highest index held and at least 3; with only the LAN adapter it is 3. A
    // removed highest index can be handed out again.
    quint32 index = lanIndex;
    for (const AdapterInfo& adapter : adapters_)
        index = std::max(index, adapter.index);
    ++index;
    addAdapter({name, index, QString(), address, QByteArray()});
    ForwardRow defaultRoute = route(0, 0, routeValueFromText(address), index, directType);
    defaultRoute.protocol = networkManagementProtocol;
    // Sorting places this default route after any default route with a lower metric1.
    defaultRoute.metric1 = 1;
    addRow(defaultRoute);
    return index;
}

// Matches any adapter by name, the LAN one included. It removes the first such adapter with every
// row and neighbour on its index.
bool EmulatedRouteTable::removeVpnAdapter(const QString& name) {
    const auto found = std::find_if(adapters_.begin(), adapters_.end(),
                                    [&name](const AdapterInfo& adapter) { return adapter.name == name; });
    if (found == adapters_.end())
        return false;
    const quint32 index = found->index;
    adapters_.erase(found);
    removeRows([index](const ForwardRow& row) { return row.interfaceIndex == index; });
    std::erase_if(neighbours_, [index](const NeighbourRow& row) { return row.interfaceIndex == index; });
    return true;
}

// Sorting after each push keeps the listing order without a separate pass, at a full sort per
// insertion.
void EmulatedRouteTable::addRow(const ForwardRow& row) {
    rows_.push_back(row);
    std::stable_sort(rows_.begin(), rows_.end(), sortsBefore);
}

std::size_t EmulatedRouteTable::removeRows(const std::function<bool(const ForwardRow&)>& matches) {
    return std::erase_if(rows_, matches);
}

} // namespace qovane
