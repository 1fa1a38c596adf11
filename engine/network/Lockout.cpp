#include "engine/network/Lockout.h"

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
    lists.routerlistdef.clearDestinations();
    const auto gateway = engine_.findLocalGateway();
    if (!gateway)
        return false;
    lists.routerlistdef.set(0, {anyAddress, anyAddress, *gateway});
    lists.routergwdef = *gateway;
    lists.ifindexdef = RouteEngine::noArpInterface;
    lists.ifindexdef = engine_.findArpInterface(lists.routergwdef);
    return true;
}

void Lockout::buildDefaultRestoreRoute() {
    RouteLists& lists = engine_.lists();
    lists.routerlistdef2.clearDestinations();
    lists.routerlistdef2.set(0, {anyAddress, anyAddress, lists.routergwdef});
}

void Lockout::buildLineHostRoute(const QString& address) {
    RouteLists& lists = engine_.lists();
    lists.routerlistip.clearDestinations();
    lists.routerlistip.set(0, {address, hostMask, lists.routergwdef});
}

void Lockout::buildDnsHostRoutes() {
    RouteLists& lists = engine_.lists();
    lists.routerlistdns.clearDestinations();
    const QString& servers = engine_.context().state.dns.localServers;
    if (!servers.isEmpty()) {
        const QStringList parts = splitText(servers, QStringLiteral(","), 5);
        firstDnsServer_ = parts.at(0);
        secondDnsServer_ = parts.at(1);
    }
    lists.routerlistdns.set(0, {firstDnsServer_, hostMask, lists.routergwdef});
    lists.routerlistdns.set(1, {secondDnsServer_, hostMask, lists.routergwdef});
}

void Lockout::engageLockout(const QString& lineAddress) {
    SessionState& state = engine_.context().state;
    if (!state.routes.defaultRoutesRemoved) {
        if (buildDefaultRoute())
            engine_.deleteRoutes(RouteEngine::DeleteList::routerlistdef);
        state.routes.defaultRoutesRemoved = true;
        // Without this, IPv6 would still reach the internet with the default routes gone.
        if (Ipv6Guard* ipv6 = engine_.context().ipv6)
            ipv6->hold(Ipv6Guard::Reason::lockout);
    }
    if (!state.routes.dnsRoutesAdded) {
        buildDnsHostRoutes();
        engine_.addRoutes(RouteEngine::AddList::routerlistdns);
        state.routes.dnsRoutesAdded = true;
    }
    if (!state.routes.lineRouteAdded) {
        QString address; // stays empty when the name cannot be resolved
        if (const HostResolver& resolve = engine_.context().resolveHost)
            resolve(lineAddress, address);
        buildLineHostRoute(address);
        engine_.addRoutes(RouteEngine::AddList::routerlistip);
        state.routes.lineRouteAdded = true;
    }
}

void Lockout::releaseLockout() {
    SessionState& state = engine_.context().state;
    restoreDefaultRoutes();
    if (state.routes.dnsRoutesAdded) {
        engine_.deleteRoutes(RouteEngine::DeleteList::routerlistdns);
        state.routes.dnsRoutesAdded = false;
    }
    if (state.routes.lineRouteAdded) {
        engine_.deleteRoutes(RouteEngine::DeleteList::routerlistip);
        state.routes.lineRouteAdded = false;
    }
}

void Lockout::restoreDefaultRoutes() {
    SessionState& state = engine_.context().state;
    if (!state.routes.defaultRoutesRemoved)
        return;
    buildDefaultRestoreRoute();
    engine_.addRoutes(RouteEngine::AddList::routerlistdef2);
    state.routes.defaultRoutesRemoved = false;
    if (Ipv6Guard* ipv6 = engine_.context().ipv6)
        ipv6->release(Ipv6Guard::Reason::lockout);
}

} // namespace qovane
