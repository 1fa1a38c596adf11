#include "engine/network/RouteEngine.h"

#include "core/ports/RouteAddress.h"
#include "core/ports/RouteTable.h"
#include "engine/common/SessionState.h"
#include "engine/network/NetworkJournal.h"

#include <algorithm>
#include <utility>

namespace qovane {
namespace {

constexpr quint32 directType = 3;
constexpr quint32 networkManagementProtocol = 3;

const QString hostMask = QStringLiteral("255.255.255.255");

} // namespace

RouteEngine::RouteEngine(RouteContext context) : context_(std::move(context)), lockout_(*this) {}

std::optional<QString> RouteEngine::findLocalGateway() const {
    // Sorted by destination, so a default route, when there is one, comes first.
    const auto table = context_.routes.forwardTable();
    if (!table || table->empty())
        return std::nullopt;
    return routeValueToText(table->front().nextHop);
}

quint32 RouteEngine::findArpInterface(const QString& address) const {
    const auto neighbours = context_.routes.neighbourTable();
    if (!neighbours)
        return noArpInterface;
    for (const NeighbourRow& row : *neighbours) {
        if (routeValueToText(row.address) == address)
            return row.interfaceIndex;
    }
    return noArpInterface;
}

bool RouteEngine::buildBypassRoute() {
    lists_.bypassRoute.clearDestinations();
    // With the lockout's removal in place (one a run before this left, say) the table's first
    // row is no default route and its next hop no gateway; the one found at the removal is still
    // the local gateway, and the restore must keep using it.
    if (context_.state.routes.defaultRoutesRemoved && !lists_.localGateway.isEmpty()) {
        lists_.bypassRoute.set(0, {context_.state.service.bypassHostIp, hostMask, lists_.localGateway});
        return true;
    }
    const auto gateway = findLocalGateway();
    if (!gateway)
        return false;
    lists_.bypassRoute.set(0, {context_.state.service.bypassHostIp, hostMask, *gateway});
    lists_.localGateway = *gateway;
    lists_.localGatewayInterface = noArpInterface;
    lists_.localGatewayInterface = findArpInterface(lists_.localGateway);
    return true;
}

void RouteEngine::addRoutes(AddList list) {
    const auto table = context_.routes.forwardTable();
    if (!table || table->empty())
        return;
    // Policy, age, next-hop AS and metrics of every new route come from whatever row the
    // system lists first.
    ForwardRow row = table->front();
    const RouteList& entries = listOf(list);
    if (!entries.at(0).isUsed())
        return;
    const bool bypass = list == AddList::bypassRoute;
    const quint32 interfaceIndex = bypass ? findArpInterface(entries.at(0).gateway) : lists_.localGatewayInterface;
    if (!bypass) {
        row.type = directType;
        row.protocol = networkManagementProtocol;
    }
    for (const RouteEntry& entry : entries.usedEntries()) {
        row.destination = routeValueFromText(entry.destination);
        row.mask = routeValueFromText(entry.mask);
        row.nextHop = routeValueFromText(entry.gateway);
        row.interfaceIndex = interfaceIndex;
        createRoute(row, *table);
    }
}

void RouteEngine::deleteRoutes(DeleteList list) {
    const auto table = context_.routes.forwardTable();
    if (!table)
        return;
    std::vector<quint32> destinations;
    for (const RouteEntry& entry : listOf(list).usedEntries())
        destinations.push_back(routeValueFromText(entry.destination));
    // A row that several entries name is deleted once per entry; the repeats fail quietly.
    for (const ForwardRow& row : *table) {
        for (quint32 destination : destinations) {
            if (destination == row.destination)
                deleteRoute(row);
        }
    }
}

void RouteEngine::preparePreDialRoutes(const QString& lineAddress) {
    SessionState& state = context_.state;
    const int routeType = context_.routeTypeIndex ? context_.routeTypeIndex() : 0;
    if (!state.routes.bypassRouteAdded && routeType == 0 && buildBypassRoute()) {
        addRoutes(AddList::bypassRoute);
        state.routes.bypassRouteAdded = true;
    }
    if (state.panel.lockout.has_value()) {
        if (*state.panel.lockout)
            lockout_.engageLockout(lineAddress);
        else
            lockout_.releaseLockout();
    }
}

void RouteEngine::removeSessionRoutes() {
    SessionState& state = context_.state;
    if (state.routes.lineRouteAdded) {
        deleteRoutes(DeleteList::lineRoute);
        state.routes.lineRouteAdded = false;
    }
    if (state.routes.dnsRoutesAdded) {
        deleteRoutes(DeleteList::dnsRoutes);
        state.routes.dnsRoutesAdded = false;
    }
}

void RouteEngine::removeRoutesAtExit() {
    const SessionState& state = context_.state;
    if (state.routes.bypassRouteAdded)
        deleteRoutes(DeleteList::bypassRoute);
    if (state.routes.lineRouteAdded)
        deleteRoutes(DeleteList::lineRoute);
    if (state.routes.dnsRoutesAdded)
        deleteRoutes(DeleteList::dnsRoutes);
    if (state.routes.defaultRoutesRemoved)
        lockout_.restoreDefaultRoutes();
}

void RouteEngine::routeModeChanged(int index) {
    if (index == 0)
        buildBypassRoute();
}

// Creating a route that this client deleted undoes the deletion, as when the lockout puts the
// default route back. Anything else is recorded first, unless the table already holds such a
// route: a recovery must never delete a route that someone else made, even when the crash came
// between recording and creating.
void RouteEngine::createRoute(const ForwardRow& row, const std::vector<ForwardRow>& table) {
    NetworkJournal* journal = context_.journal;
    if (!journal) {
        context_.routes.createRoute(row);
        return;
    }
    if (journal->holdsRoute(NetworkJournal::RouteChange::deleted, row)) {
        if (context_.routes.createRoute(row))
            journal->forgetRoute(NetworkJournal::RouteChange::deleted, row);
        return;
    }
    const bool alreadyThere =
        std::any_of(table.begin(), table.end(), [&row](const ForwardRow& held) { return sameJournalRoute(held, row); });
    const bool recorded = !alreadyThere && journal->recordRouteAdded(row);
    if (!context_.routes.createRoute(row) && recorded)
        journal->forgetRoute(NetworkJournal::RouteChange::added, row);
}

// The mirror image of createRoute: deleting a route that this client added undoes the addition.
void RouteEngine::deleteRoute(const ForwardRow& row) {
    NetworkJournal* journal = context_.journal;
    if (!journal) {
        context_.routes.deleteRoute(row);
        return;
    }
    if (journal->holdsRoute(NetworkJournal::RouteChange::added, row)) {
        if (context_.routes.deleteRoute(row))
            journal->forgetRoute(NetworkJournal::RouteChange::added, row);
        return;
    }
    const bool recorded = journal->recordRouteDeleted(row);
    if (!context_.routes.deleteRoute(row) && recorded)
        journal->forgetRoute(NetworkJournal::RouteChange::deleted, row);
}

const RouteList& RouteEngine::listOf(AddList list) const {
    switch (list) {
    case AddList::bypassRoute:
        return lists_.bypassRoute;
    case AddList::defaultRouteToRestore:
        return lists_.defaultRouteToRestore;
    case AddList::lineRoute:
        return lists_.lineRoute;
    case AddList::dnsRoutes:
        break;
    }
    return lists_.dnsRoutes;
}

const RouteList& RouteEngine::listOf(DeleteList list) const {
    switch (list) {
    case DeleteList::bypassRoute:
        return lists_.bypassRoute;
    case DeleteList::defaultRoutes:
        return lists_.removedDefaultRoutes;
    case DeleteList::lineRoute:
        return lists_.lineRoute;
    case DeleteList::dnsRoutes:
        break;
    }
    return lists_.dnsRoutes;
}

} // namespace qovane
