#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace qovane {

// ForwardRow::type and ::protocol as the system's forward table numbers them.
namespace RouteType {
inline constexpr quint32 direct = 3;
inline constexpr quint32 indirect = 4;
} // namespace RouteType
namespace RouteProtocol {
inline constexpr quint32 local = 2;
inline constexpr quint32 networkManagement = 3;
} // namespace RouteProtocol

// One IPv4 route as the system's forward table holds it. Addresses are 32-bit values in network
// byte order: the first octet of the dotted form is the lowest-order byte.
struct ForwardRow {
    quint32 destination = 0;
    quint32 mask = 0;
    quint32 policy = 0;
    quint32 nextHop = 0;
    quint32 interfaceIndex = 0;
    quint32 type = 0;     // RouteType
    quint32 protocol = 0; // RouteProtocol
    quint32 age = 0;
    quint32 nextHopAs = 0;
    quint32 metric1 = 0;
    quint32 metric2 = 0;
    quint32 metric3 = 0;
    quint32 metric4 = 0;
    quint32 metric5 = 0;

    friend bool operator==(const ForwardRow&, const ForwardRow&) = default;
};

// One row of the neighbour (ARP) table.
struct NeighbourRow {
    quint32 address = 0; // network byte order, as in ForwardRow
    quint32 interfaceIndex = 0;
};

// One network adapter, as far as the client looks at it.
struct AdapterInfo {
    QString name; // the adapter's key: DNS settings are found under it
    quint32 index = 0;
    QString firstGateway; // dotted text, empty when the adapter has none
    QString firstAddress; // dotted text, empty when the adapter has none
    QByteArray hardwareAddress;
};

// The system's IPv4 routing as the engine uses it. Every read asks the system anew.
class RouteTable {
public:
    virtual ~RouteTable() = default;

    // All IPv4 routes of the main table, lowest destination first (equal destinations by
    // metric). Nothing when the table cannot be read.
    virtual std::optional<std::vector<ForwardRow>> forwardTable() const = 0;

    // Nothing when the table cannot be read.
    virtual std::optional<std::vector<NeighbourRow>> neighbourTable() const = 0;

    // In the system's order; empty when they cannot be listed.
    virtual std::vector<AdapterInfo> adapters() const = 0;

    // Results are for logs and tests; the engine does not act on them.
    virtual bool createRoute(const ForwardRow& row) = 0;
    // Deletes the route that matches the row's destination, mask, next hop and interface.
    virtual bool deleteRoute(const ForwardRow& row) = 0;
};

} // namespace qovane
