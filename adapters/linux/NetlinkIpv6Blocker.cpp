/*
 * Adds, removes and counts two IPv6 unreachable routes over rtnetlink with libnl. unreachableRoute
 * builds one route object per half, marked with the client's protocol number. block adds both
 * halves and unblock deletes both. Each then reads the table back through halvesHeld and reports
 * what it finds there, not what the calls returned. Every libnl object is held in a unique_ptr
 * with the library's release function, so each early return frees it.
 */
#include "adapters/linux/NetlinkIpv6Blocker.h"

#include <netlink/errno.h>
#include <netlink/netlink.h>
#include <netlink/route/route.h>

#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <memory>
#include <optional>

namespace qovane {
namespace {

struct SocketRelease {
    void operator()(nl_sock* socket) const { nl_socket_free(socket); }
};
struct RouteRelease {
    void operator()(rtnl_route* route) const { rtnl_route_put(route); }
};
struct AddressRelease {
    void operator()(nl_addr* address) const { nl_addr_put(address); }
};
struct CacheRelease {
    void operator()(nl_cache* cache) const { nl_cache_free(cache); }
};
using Socket = std::unique_ptr<nl_sock, SocketRelease>;
using Route = std::unique_ptr<rtnl_route, RouteRelease>;
using Address = std::unique_ptr<nl_addr, AddressRelease>;
using Cache = std::unique_ptr<nl_cache, CacheRelease>;

// Together the two /1 prefixes cover the entire IPv6 address space.
const char* const halves[] = {"::/1", "8000::/1"};

Socket openSocket() {
    Socket socket(nl_socket_alloc());
    // A socket that allocates but cannot connect is dropped, so callers see only an empty pointer.
    if (socket && nl_connect(socket.get(), NETLINK_ROUTE) < 0)
        socket.reset();
    return socket;
}

Route unreachableRoute(const char* destination) {
    nl_addr* parsed = nullptr;
    if (nl_addr_parse(destination, AF_INET6, &parsed) < 0)
        return {};
    // Owned so it is released on every return, including after it has been set as the route's
    // destination.
    const Address address(parsed);
    Route route(rtnl_route_alloc());
    if (!route)
        return {};
    rtnl_route_set_family(route.get(), AF_INET6);
    rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
    rtnl_route_set_type(route.get(), RTN_UNREACHABLE);
    rtnl_route_set_scope(route.get(), RT_SCOPE_UNIVERSE);
    rtnl_route_set_protocol(route.get(), NetlinkIpv6Blocker::routeProtocol);
    if (rtnl_route_set_dst(route.get(), address.get()) < 0)
        return {};
    return route;
}

// How many of the two halves the client's routes hold now; nothing when the table is unreadable.
std::optional<int> halvesHeld() {
    const Socket socket = openSocket();
    nl_cache* raw = nullptr;
    // Only IPv6 routes are fetched, with no extra flags.
    if (!socket || rtnl_route_alloc_cache(socket.get(), AF_INET6, 0, &raw) < 0)
        return std::nullopt;
    const Cache cache(raw);
    int held = 0;
    for (nl_object* object = nl_cache_get_first(cache.get()); object; object = nl_cache_get_next(object)) {
        auto* route = reinterpret_cast<rtnl_route*>(object);
        // A route counts only when it carries all four marks: unreachable, the client's protocol,
        // the main table and a prefix length of 1. An unreachable /1 of any other protocol is not
        // counted.
        if (rtnl_route_get_type(route) == RTN_UNREACHABLE &&
            rtnl_route_get_protocol(route) == NetlinkIpv6Blocker::routeProtocol &&
            rtnl_route_get_table(route) == RT_TABLE_MAIN && nl_addr_get_prefixlen(rtnl_route_get_dst(route)) == 1)
            ++held;
    }
    return held;
}

} // namespace

bool NetlinkIpv6Blocker::block() {
    const Socket socket = openSocket();
    if (!socket)
        return false;
    for (const char* half : halves) {
        const Route route = unreachableRoute(half);
        if (!route)
            return false;
        // One left by a block before is as good as a new one.
        const int result = rtnl_route_add(socket.get(), route.get(), NLM_F_EXCL);
        if (result < 0 && result != -NLE_EXIST)
            return false;
    }
    // Success is decided by rereading the table, which must hold both halves.
    return blocked();
}

bool NetlinkIpv6Blocker::unblock() {
    const Socket socket = openSocket();
    if (!socket)
        return false;
    // Delete errors are ignored, for instance for a half already gone; only the count that follows
    // decides.
    for (const char* half : halves)
        if (const Route route = unreachableRoute(half))
            rtnl_route_delete(socket.get(), route.get(), 0);
    // True only when no matching route remains. An unreadable table gives nullopt, which compares
    // unequal to 0.
    return halvesHeld() == 0;
}

bool NetlinkIpv6Blocker::blocked() const {
    // nullopt compares unequal to 2, so an unreadable table reads as not blocked.
    return halvesHeld() == 2;
}

} // namespace qovane
