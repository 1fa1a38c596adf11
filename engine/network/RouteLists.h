#pragma once

#include <QString>

#include <vector>

namespace qovane {

// One route the client may write: dotted IPv4 texts.
struct RouteEntry {
    QString destination;
    QString mask;
    QString gateway;

    // Entries without a destination are skipped by every operation.
    bool isUsed() const { return !destination.isEmpty(); }

    friend bool operator==(const RouteEntry&, const RouteEntry&) = default;
};

// A list of fixed length whose entries are all empty at first. It remembers how far entries
// have been filled since the last clearing, so that walking the used entries never visits the
// long empty tail.
class RouteList {
public:
    static constexpr int length = 20000;

    RouteList() : entries_(length) {}

    int size() const { return length; }
    const RouteEntry& at(int index) const { return entries_.at(std::size_t(index)); }

    // An index outside the list is ignored.
    void set(int index, const RouteEntry& entry);

    // Only the destinations are cleared, which is enough to make every entry unused.
    void clearDestinations();

    // In index order.
    std::vector<RouteEntry> usedEntries() const;

private:
    std::vector<RouteEntry> entries_;
    int filledEnd_ = 0; // no entry at or after this index is used
};

// The routes the client writes or deletes, one list per purpose, and what their builds found
// out about the local network.
struct RouteLists {
    RouteList bypassRoute;           // entry 0: host route to the bypass address via the local gateway
    RouteList removedDefaultRoutes;  // entry 0: the default routes that the lockout deletes
    RouteList defaultRouteToRestore; // entry 0: the default route that the lockout puts back
    RouteList lineRoute;             // entry 0: host route to the dialled line
    RouteList dnsRoutes;             // entries 0 and 1: host routes to the local DNS servers

    QString localGateway;              // local gateway found by the last bypass or default-route build
    quint32 localGatewayInterface = 0; // interface on which localGateway was seen
};

} // namespace qovane
