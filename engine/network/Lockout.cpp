/*
 * Builds the lockout's route lists and drives engaging, releasing and restoring it through the
 * RouteEngine that owns this object. Each part checks its flag in the session state's routes
 * before acting and sets or clears it afterwards. The local gateway found when the default routes
 * are removed (or adopted) is kept in the engine's lists, and the host routes and the later
 * restore all route through it. Removing the default routes holds IPv6 through the guard for the
 * lockout reason, and restoring them releases that hold.
 */
#include "engine/network/Lockout.h"

#include "core/ports/RouteAddress.h"
#include "core/ports/RouteTable.h"
#include "core/text/TextTools.h"
#include "engine/common/SessionState.h"
#include "engine/network/Ipv6Guard.h"
#include "engine/network/RouteEngine.h"

namespace qovane {
namespace {

const QString anyAddress = QStringLiteral("0.0.0.0");
const QString hostMask = QStringLiteral("255.255.255.255");

} // namespace

bool Lockout::buildDefaultRoute() {
    RouteLists& lists = engine_.lists();
    // Cleared first, so a failed build leaves nothing that a later deleteRoutes could act on.
    lists.removedDefaultRoutes.clearDestinations();
    // The first forward row is the default route while one exists, so this must run before the
    // deletion.
    const auto gateway = engine_.findLocalGateway();
    if (!gateway)
        return false;
    // deleteRoutes matches rows by destination alone, so this one entry takes every default route,
    // whatever its gateway, mask or metric.
    lists.removedDefaultRoutes.set(0, {anyAddress, anyAddress, *gateway});
    lists.localGateway = *gateway;
    lists.localGatewayInterface = RouteEngine::noArpInterface;
    lists.localGatewayInterface = engine_.findArpInterface(lists.localGateway);
    return true;
}

// The gateway comes from the row, not from the table: with the default routes gone, the table's
// first row no longer names it.
void Lockout::adoptRemovedDefaultRoutes(const std::vector<ForwardRow>& rows) {
    SessionState& state = engine_.context().state;
    const ForwardRow* chosen = nullptr;
    for (const ForwardRow& row : rows) {
        // A default route has destination and mask both zero. The strict comparison keeps the
        // earlier row on a metric tie: of two rows with metric 10, the first one listed is chosen.
        if (row.destination == 0 && row.mask == 0 && (!chosen || row.metric1 < chosen->metric1))
            chosen = &row;
    }
    // Also returns when a default row exists but this run has already removed the default routes,
    // so the gateway found then is kept.
    if (!chosen || state.routes.defaultRoutesRemoved)
        return;
    RouteLists& lists = engine_.lists();
    lists.removedDefaultRoutes.clearDestinations();
    lists.localGateway = routeValueToText(chosen->nextHop);
    lists.removedDefaultRoutes.set(0, {anyAddress, anyAddress, lists.localGateway});
    // An interface index of 0 is taken as unknown, and the neighbour table is asked for the
    // gateway instead.
    lists.localGatewayInterface =
        chosen->interfaceIndex != 0 ? chosen->interfaceIndex : engine_.findArpInterface(lists.localGateway);
    state.routes.defaultRoutesRemoved = true;
    if (Ipv6Guard* ipv6 = engine_.context().ipv6)
        ipv6->hold(Ipv6Guard::Reason::lockout);
}

void Lockout::buildDefaultRestoreRoute() {
    RouteLists& lists = engine_.lists();
    lists.defaultRouteToRestore.clearDestinations();
    // The gateway is the one kept in lists.localGateway, not looked up again, since the table no
    // longer holds a default route to name it.
    lists.defaultRouteToRestore.set(0, {anyAddress, anyAddress, lists.localGateway});
}

void Lockout::buildLineHostRoute(const QString& address) {
    RouteLists& lists = engine_.lists();
    lists.lineRoute.clearDestinations();
    lists.lineRoute.set(0, {address, hostMask, lists.localGateway});
}

void Lockout::buildDnsHostRoutes() {
    RouteLists& lists = engine_.lists();
    lists.dnsRoutes.clearDestinations();
    const QString& servers = engine_.context().state.dns.localServers;
    if (!servers.isEmpty()) {
        // Only the first two comma-separated parts are used: "a,b" routes a and b through the
        // local gateway.
        const QStringList parts = splitText(servers, QStringLiteral(","), 5);
        firstDnsServer_ = parts.at(0);
        secondDnsServer_ = parts.at(1);
    }
    lists.dnsRoutes.set(0, {firstDnsServer_, hostMask, lists.localGateway});
    lists.dnsRoutes.set(1, {secondDnsServer_, hostMask, lists.localGateway});
}

void Lockout::engageLockout(const QString& lineAddress) {
    SessionState& state = engine_.context().state;
    if (!state.routes.defaultRoutesRemoved) {
        if (buildDefaultRoute())
            engine_.deleteRoutes(RouteEngine::DeleteList::defaultRoutes);
        state.routes.defaultRoutesRemoved = true;
        // Without this, IPv6 would still reach the internet with the default routes gone.
        if (Ipv6Guard* ipv6 = engine_.context().ipv6)
            ipv6->hold(Ipv6Guard::Reason::lockout);
    }
    if (!state.routes.dnsRoutesAdded) {
        buildDnsHostRoutes();
        engine_.addRoutes(RouteEngine::AddList::dnsRoutes);
        state.routes.dnsRoutesAdded = true;
    }
    if (!state.routes.lineRouteAdded) {
        QString address; // stays empty when the name cannot be resolved
        // The resolver may be an empty function; then the address stays empty.
        if (const HostResolver& resolve = engine_.context().resolveHost)
            resolve(lineAddress, address);
        buildLineHostRoute(address);
        engine_.addRoutes(RouteEngine::AddList::lineRoute);
        state.routes.lineRouteAdded = true;
    }
}

void Lockout::releaseLockout() {
    SessionState& state = engine_.context().state;
    // This checks its own flag, so the call is harmless when the default routes are still in
    // place.
    restoreDefaultRoutes();
    if (state.routes.dnsRoutesAdded) {
        engine_.deleteRoutes(RouteEngine::DeleteList::dnsRoutes);
        state.routes.dnsRoutesAdded = false;
    }
    if (state.routes.lineRouteAdded) {
        engine_.deleteRoutes(RouteEngine::DeleteList::lineRoute);
        state.routes.lineRouteAdded = false;
    }
}

void Lockout::restoreDefaultRoutes() {
    SessionState& state = engine_.context().state;
    if (!state.routes.defaultRoutesRemoved)
        return;
    buildDefaultRestoreRoute();
    // The engine's createRoute finds the journal's deleted entry for this route (same destination,
    // mask and next hop) and forgets it once the system has created the route.
    engine_.addRoutes(RouteEngine::AddList::defaultRouteToRestore);
    state.routes.defaultRoutesRemoved = false;
    if (Ipv6Guard* ipv6 = engine_.context().ipv6)
        ipv6->release(Ipv6Guard::Reason::lockout);
}

} // namespace qovane
