#pragma once

#include "core/text/ResolveHost.h"
#include "engine/network/Lockout.h"
#include "engine/network/RouteLists.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qovane {

struct ForwardRow;
class Ipv6Guard;
class NetworkJournal;
class RouteTable;
struct SessionState;

// Answers true and writes the first IPv4 address of the name as dotted text, or answers false
// and leaves the address alone.
using HostResolver = std::function<bool(const QString& hostName, QString& address)>;

struct RouteContext {
    SessionState& state;
    RouteTable& routes;
    // Selected entry of the route-mode selector "routetype". Left empty it reads as 0, the
    // selector's only entry, which is selected from the start.
    std::function<int()> routeTypeIndex;
    HostResolver resolveHost = resolveHostIpv4;
    // Where each route change is recorded before it is made, so that the next start can undo
    // it after a crash; none records nothing.
    NetworkJournal* journal = nullptr;
    // Blocks IPv6 while the lockout holds; none leaves IPv6 alone.
    Ipv6Guard* ipv6 = nullptr;
};

// Keeps the main window's route lists and writes them into the system's routing table, or
// deletes the system routes that they name. Nothing here reports to the user: a table that
// cannot be read makes an operation stop quietly, and results of writes are not looked at.
class RouteEngine {
public:
    enum class AddList { bypassRoute, defaultRouteToRestore, lineRoute, dnsRoutes };
    enum class DeleteList { bypassRoute, defaultRoutes, lineRoute, dnsRoutes };

    // Interface index used when the local gateway is missing from the neighbour table.
    static constexpr quint32 noArpInterface = 65540;

    explicit RouteEngine(RouteContext context);
    RouteEngine(const RouteEngine&) = delete;
    RouteEngine& operator=(const RouteEngine&) = delete;

    RouteLists& lists() { return lists_; }
    const RouteLists& lists() const { return lists_; }
    Lockout& lockout() { return lockout_; }
    const RouteContext& context() const { return context_; }

    // Next hop of the first forward row; nothing when the table cannot be read or is empty.
    std::optional<QString> findLocalGateway() const;
    // Interface of the first neighbour row with exactly that address, else noArpInterface.
    quint32 findArpInterface(const QString& address) const;

    // False, with bypassRoute left cleared, when no local gateway was found.
    bool buildBypassRoute();

    // Nothing is added unless entry 0 of the list is used.
    void addRoutes(AddList list);
    // Deletes every system route whose destination is that of a used entry, whatever its mask,
    // next hop or interface.
    void deleteRoutes(DeleteList list);

    // Before a dial, once the line's address is known.
    void preparePreDialRoutes(const QString& lineAddress);
    // Whenever a session ends; the bypass route and a lockout's removal of the default routes
    // outlive the session.
    void removeSessionRoutes();
    // In the exit sequence.
    void removeRoutesAtExit();

    // The route mode changed (and once at start-up); only builds, never writes.
    void routeModeChanged(int index);

private:
    const RouteList& listOf(AddList list) const;
    const RouteList& listOf(DeleteList list) const;
    void createRoute(const ForwardRow& row, const std::vector<ForwardRow>& table);
    void deleteRoute(const ForwardRow& row);

    RouteContext context_;
    RouteLists lists_;
    Lockout lockout_;
};

} // namespace qovane
