/*
 * Adds and removes the routes of a tunnel that carries all IPv4. linkUp finds the tunnel adapter,
 * drops any earlier session for that interface, pins a host route to the server along its current
 * path outside the tunnel, then adds two /1 routes into the tunnel. Each row is journalled before
 * creation and forgotten again if creation fails; created rows are kept per interface in
 * sessions_, so linkDown deletes exactly those. The IPv6 hold is taken on each successful linkUp
 * and released when no session is left.
 */
#include "engine/network/TunnelRoutes.h"

#include "core/ports/RouteAddress.h"
#include "engine/network/Ipv6Guard.h"
#include "engine/network/NetworkJournal.h"

#include <QtEndian>

#include <algorithm>
#include <bit>

namespace qovane {
namespace {

constexpr quint32 hostMask = 0xFFFFFFFF;

int prefixLength(quint32 mask) {
    return std::popcount(mask);
}

// Rows hold addresses in network byte order; the halves of the address space are 0.0.0.0/1
// and 128.0.0.0/1.
quint32 networkOrder(quint32 hostOrder) {
    return qToBigEndian(hostOrder);
}

} // namespace

std::optional<ForwardRow> routeTowards(const std::vector<ForwardRow>& table, quint32 destination,
                                       quint32 skippedInterface) {
    std::optional<ForwardRow> best;
    for (const ForwardRow& row : table) {
        // A skippedInterface of 0 skips nothing.
        if (skippedInterface != 0 && row.interfaceIndex == skippedInterface)
            continue;
        // Both sides are masked, so a mask of 0 (a default route) matches every destination.
        if ((destination & row.mask) != (row.destination & row.mask))
            continue;
        // On equal prefix and metric the earlier row is kept.
        if (!best || prefixLength(row.mask) > prefixLength(best->mask) ||
            (prefixLength(row.mask) == prefixLength(best->mask) && row.metric1 < best->metric1))
            best = row;
    }
    return best;
}

void TunnelRoutes::add(const ForwardRow& row, Added& added) {
    // The record exists before the route does; a failed creation drops it again, so only routes
    // that were made stay journalled and listed.
    if (journal_)
        journal_->recordRouteAdded(row);
    if (routes_.createRoute(row))
        added.rows.push_back(row);
    else if (journal_)
        journal_->forgetRoute(NetworkJournal::RouteChange::added, row);
}

bool TunnelRoutes::linkUp(const QString& interfaceName, const QString& serverAddress) {
    quint32 tunnelIndex = 0;
    // The last adapter with the name wins; 0 means none matched.
    for (const AdapterInfo& adapter : routes_.adapters())
        if (adapter.name == interfaceName)
            tunnelIndex = adapter.index;
    const std::optional<std::vector<ForwardRow>> table = routes_.forwardTable();
    if (tunnelIndex == 0 || !table)
        return false;
    // A repeated linkUp for the same interface would otherwise leave the old rows beside the new
    // ones.
    linkDown(interfaceName);

    Added added{interfaceName, {}};
    const quint32 server = routeValueFromText(serverAddress);
    // A host route to the server (one the lockout made, say) already keeps it off the tunnel.
    const std::optional<ForwardRow> path = routeTowards(*table, server, tunnelIndex);
    // Only a path with a next hop, or a default route, gets a host route: the /1 halves outrank a
    // /0, so without it the server would be sent into the tunnel.
    if (server != 0 && path && path->mask != hostMask && (path->nextHop != 0 || path->mask == 0)) {
        ForwardRow hostRoute;
        hostRoute.destination = server;
        hostRoute.mask = hostMask;
        hostRoute.nextHop = path->nextHop;
        hostRoute.interfaceIndex = path->interfaceIndex;
        // No next hop means the server is on-link.
        hostRoute.type = path->nextHop ? RouteType::indirect : RouteType::direct;
        hostRoute.protocol = RouteProtocol::networkManagement;
        hostRoute.metric1 = path->metric1;
        add(hostRoute, added);
    }
    for (const quint32 half : {0x00000000u, 0x80000000u}) {
        ForwardRow row;
        row.destination = networkOrder(half);
        row.mask = networkOrder(0x80000000u);
        row.interfaceIndex = tunnelIndex;
        row.type = RouteType::direct;
        row.protocol = RouteProtocol::networkManagement;
        add(row, added);
    }
    // Stored even when no row was created, so linkDown still finds it and the IPv6 hold is given
    // back.
    sessions_.push_back(std::move(added));
    if (ipv6_)
        ipv6_->hold(Ipv6Guard::Reason::tunnel);
    return true;
}

void TunnelRoutes::linkDown(const QString& interfaceName) {
    const auto session = std::find_if(sessions_.begin(), sessions_.end(),
                                      [&](const Added& added) { return added.interfaceName == interfaceName; });
    if (session == sessions_.end())
        return;
    // Each row's journal record is forgotten after its delete is asked for.
    for (const ForwardRow& row : session->rows) {
        routes_.deleteRoute(row);
        if (journal_)
            journal_->forgetRoute(NetworkJournal::RouteChange::added, row);
    }
    sessions_.erase(session);
    // The hold stays while any other tunnel session is up.
    if (ipv6_ && sessions_.empty())
        ipv6_->release(Ipv6Guard::Reason::tunnel);
}

} // namespace qovane
