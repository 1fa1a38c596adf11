/*
 * Converts between IP Helper's route, neighbour and adapter records and the route port's rows, and
 * shapes those rows for listings. Field copies keep every value as the system stores it, and
 * adapter text fields are read only within their arrays. Routes are sorted by destination and
 * metric, and each gets the interface it is asked for on.
 */
#include "adapters/windows/IpHelperRows.h"

#include "core/ports/RouteAddress.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace qovane {

ForwardRow forwardRowFromMib(const MIB_IPFORWARDROW& mib) {
    ForwardRow row;
    row.destination = mib.dwForwardDest;
    row.mask = mib.dwForwardMask;
    row.policy = mib.dwForwardPolicy;
    row.nextHop = mib.dwForwardNextHop;
    row.interfaceIndex = mib.dwForwardIfIndex;
    row.type = mib.dwForwardType;
    row.protocol = mib.dwForwardProto;
    row.age = mib.dwForwardAge;
    row.nextHopAs = mib.dwForwardNextHopAS;
    row.metric1 = mib.dwForwardMetric1;
    row.metric2 = mib.dwForwardMetric2;
    row.metric3 = mib.dwForwardMetric3;
    row.metric4 = mib.dwForwardMetric4;
    row.metric5 = mib.dwForwardMetric5;
    return row;
}

MIB_IPFORWARDROW mibFromForwardRow(const ForwardRow& row) {
    MIB_IPFORWARDROW mib{};
    mib.dwForwardDest = row.destination;
    mib.dwForwardMask = row.mask;
    mib.dwForwardPolicy = row.policy;
    mib.dwForwardNextHop = row.nextHop;
    mib.dwForwardIfIndex = row.interfaceIndex;
    mib.dwForwardType = row.type;
    mib.dwForwardProto = row.protocol;
    mib.dwForwardAge = row.age;
    mib.dwForwardNextHopAS = row.nextHopAs;
    mib.dwForwardMetric1 = row.metric1;
    mib.dwForwardMetric2 = row.metric2;
    mib.dwForwardMetric3 = row.metric3;
    mib.dwForwardMetric4 = row.metric4;
    mib.dwForwardMetric5 = row.metric5;
    return mib;
}

NeighbourRow neighbourRowFromMib(const MIB_IPNETROW& mib) {
    // Only the address and the interface index are kept; the row's hardware address and type are
    // dropped.
    return {mib.dwAddr, mib.dwIndex};
}

namespace {

// The fixed-size text fields of IP Helper are meant to end in a NUL; a field that fills its
// array without one still reads only as far as the array goes.
template <std::size_t size> QString fieldText(const char (&field)[size]) {
    // strnlen stops at the first NUL or at size, so a 16-byte field without a NUL yields all 16
    // bytes.
    return QString::fromLatin1(field, qsizetype(strnlen(field, size)));
}

QByteArray hardwareAddress(const IP_ADAPTER_INFO& mib) {
    // AddressLength comes from the system and is capped at the array's size, so a length of 20
    // against an 8-byte array reads 8 bytes.
    const auto length = std::min<std::size_t>(mib.AddressLength, sizeof mib.Address);
    return QByteArray(reinterpret_cast<const char*>(mib.Address), qsizetype(length));
}

} // namespace

QString adapterAddressText(const IP_ADDR_STRING& address) {
    const QString text = fieldText(address.IpAddress.String).trimmed();
    return text == QLatin1String("0.0.0.0") ? QString() : text;
}

AdapterInfo adapterInfoFromMib(const IP_ADAPTER_INFO& mib) {
    return {fieldText(mib.AdapterName), quint32(mib.Index), adapterAddressText(mib.GatewayList),
            adapterAddressText(mib.IpAddressList), hardwareAddress(mib)};
}

void sortForwardRows(std::vector<ForwardRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const ForwardRow& a, const ForwardRow& b) {
        const quint32 left = qFromBigEndian(a.destination);
        const quint32 right = qFromBigEndian(b.destination);
        return left != right ? left < right : a.metric1 < b.metric1;
    });
}

RouteListingRow routeListingRow(const ForwardRow& row) {
    return {routeValueToText(row.destination),
            routeValueToText(row.mask),
            routeValueToText(row.nextHop),
            row.interfaceIndex,
            row.type,
            row.age,
            row.protocol,
            row.metric1};
}

AdapterListingRow adapterListingRow(const AdapterInfo& adapter) {
    AdapterListingRow row;
    row.index = adapter.index;
    row.hardwareAddress = adapter.hardwareAddress;
    row.gateway = adapter.firstGateway;
    row.name = adapter.name;
    return row;
}

quint32 interfaceForRoute(const ForwardRow& row, bool interfaceExists,
                          std::optional<quint32> interfaceReachingNextHop) {
    // The row's own interface stays whenever that interface exists, the next hop is 0, or no
    // interface reaches the next hop.
    if (interfaceExists || row.nextHop == 0 || !interfaceReachingNextHop)
        return row.interfaceIndex;
    return *interfaceReachingNextHop;
}

} // namespace qovane
