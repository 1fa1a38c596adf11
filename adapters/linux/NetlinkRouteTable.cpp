/*
 * Turns the kernel's IPv4 main routing table, its neighbour table and its links into ForwardRow,
 * NeighbourRow and AdapterInfo values. It also adds and deletes main-table routes described by
 * ForwardRow values, talking rtnetlink through libnl. Rows hold addresses and masks with the first
 * octet in the lowest byte, and rowAddress, netlinkAddress, rowMask and prefixLength convert
 * between that form and libnl's byte strings and prefix lengths. Each public method opens its own
 * socket, and Owned releases every libnl object on return. createRoute and deleteRoute share
 * routeFor, which rebuilds the destination, gateway and outgoing interface from a row.
 */
#include "adapters/linux/NetlinkRouteTable.h"

#include <QtEndian>

#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>

#include <linux/if.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <memory>

namespace qovane {
namespace {

// Type and protocol values as the rows carry them; rowOf and createRoute translate them to and
// from the kernel's.
constexpr quint32 kDirectRoute = 3;
constexpr quint32 kIndirectRoute = 4;
constexpr quint32 kLocalProtocol = 2;
constexpr quint32 kManagementProtocol = 3;

// Makes a libnl release function into a deleter type, so Owned<T, f> frees its object with f.
template <typename T, void (*release)(T*)> struct Release {
    void operator()(T* object) const { release(object); }
};
template <typename T, void (*release)(T*)> using Owned = std::unique_ptr<T, Release<T, release>>;

using Socket = Owned<nl_sock, nl_socket_free>;
using Cache = Owned<nl_cache, nl_cache_free>;
using Route = Owned<rtnl_route, rtnl_route_put>;
using Address = Owned<nl_addr, nl_addr_put>;
using Link = Owned<rtnl_link, rtnl_link_put>;

Socket openSocket() {
    Socket socket(nl_socket_alloc());
    if (socket && nl_connect(socket.get(), NETLINK_ROUTE) < 0)
        socket.reset();
    return socket;
}

// Runs one of libnl's cache allocators; empty when the kernel could not be asked.
template <typename Allocate> Cache allocateCache(Allocate allocate) {
    nl_cache* raw = nullptr;
    // A negative libnl result means the kernel could not be asked, and the Cache comes back empty.
    if (allocate(&raw) < 0)
        return {};
    return Cache(raw);
}

template <typename Object, typename Visit> void forEach(nl_cache* cache, Visit visit) {
    // Objects are walked as nl_object and cast to the caller's type, so the caller must name the
    // type the cache holds.
    for (nl_object* object = nl_cache_get_first(cache); object; object = nl_cache_get_next(object))
        visit(reinterpret_cast<Object*>(object));
}

// Rows keep the first octet in the lowest-order byte whatever the host's byte order, so the
// bytes are placed one by one rather than copied.
quint32 rowAddress(nl_addr* address) {
    // A missing address, or one that is not 4 bytes long such as IPv6, reads as 0, that is
    // 0.0.0.0.
    if (!address || nl_addr_get_len(address) != 4)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(nl_addr_get_binary_addr(address));
    // For example, bytes 192 168 1 10 give 0x0A01A8C0.
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

Address netlinkAddress(quint32 row, int prefixLength) {
    // The inverse of rowAddress: the lowest byte of the row goes first.
    const unsigned char bytes[4] = {uchar(row), uchar(row >> 8), uchar(row >> 16), uchar(row >> 24)};
    Address address(nl_addr_build(AF_INET, bytes, sizeof bytes));
    if (address)
        nl_addr_set_prefixlen(address.get(), prefixLength);
    return address;
}

QString dotted(quint32 row) {
    // For example, 0x0A01A8C0 prints as 192.168.1.10.
    return QStringLiteral("%1.%2.%3.%4").arg(row & 0xff).arg((row >> 8) & 0xff).arg((row >> 16) & 0xff).arg(row >> 24);
}

quint32 rowMask(unsigned prefixLength) {
    // Prefix 24 gives 0xFFFFFF00 in host order, and the swap makes it 0x00FFFFFF, whose bytes read
    // 255 255 255 0 from the lowest. Prefix 0 is handled apart because a shift by 32 is undefined,
    // and lengths above 32 are clamped.
    const quint32 hostOrder = prefixLength == 0 ? 0 : ~quint32(0) << (32 - std::min(prefixLength, 32u));
    return qbswap(hostOrder);
}

// Nothing for masks whose ones are not contiguous: no prefix length describes them.
std::optional<int> prefixLength(quint32 rowMask) {
    const quint32 hostBits = ~qbswap(rowMask);
    if (hostBits & (hostBits + 1))
        return std::nullopt;
    return 32 - std::popcount(hostBits);
}

ForwardRow rowOf(rtnl_route* route) {
    ForwardRow row;
    nl_addr* destination = rtnl_route_get_dst(route);
    row.destination = rowAddress(destination);
    // A route without a destination becomes the default route, with address 0 and mask 0.
    row.mask = rowMask(destination ? nl_addr_get_prefixlen(destination) : 0);
    // Only the first next hop is read; a route with none keeps the row's default next hop and
    // interface.
    if (rtnl_route_get_nnexthops(route) > 0) {
        rtnl_nexthop* hop = rtnl_route_nexthop_n(route, 0);
        row.nextHop = rowAddress(rtnl_route_nh_get_gateway(hop));
        // A negative interface index from libnl becomes 0.
        row.interfaceIndex = quint32(std::max(rtnl_route_nh_get_ifindex(hop), 0));
    }
    // A gateway makes the route indirect; without one it is direct.
    row.type = row.nextHop ? kIndirectRoute : kDirectRoute;
    // The kernel's own routes (those of the link's addresses) are the ones the stack made.
    row.protocol = rtnl_route_get_protocol(route) == RTPROT_KERNEL ? kLocalProtocol : kManagementProtocol;
    // The kernel's route priority is what the row calls its metric.
    row.metric1 = rtnl_route_get_priority(route);
    return row;
}

bool linkExists(nl_sock* socket, quint32 index) {
    rtnl_link* raw = nullptr;
    // Index 0 and indexes beyond int's range are never asked about and count as missing.
    if (index == 0 || index > quint32(INT_MAX) || rtnl_link_get_kernel(socket, int(index), nullptr, &raw) < 0)
        return false;
    // Taken into Link only so it is released; only the link's existence is wanted.
    Link link(raw);
    return true;
}

// The interface the kernel's own route lookup picks for the address; 0 when there is none.
int interfaceReaching(nl_sock* socket, quint32 address) {
    // A /32 lookup for exactly this address.
    Address target = netlinkAddress(address, 32);
    rtnl_route* raw = nullptr;
    if (!target || rtnl_route_lookup(socket, target.get(), &raw) < 0)
        return 0;
    Route found(raw);
    if (rtnl_route_get_nnexthops(found.get()) < 1)
        return 0;
    return rtnl_route_nh_get_ifindex(rtnl_route_nexthop_n(found.get(), 0));
}

// Rows name a missing interface when the caller found no neighbour entry for the gateway; the
// next hop still says where the route must go.
int outgoingInterface(nl_sock* socket, const ForwardRow& row) {
    // The row's interface wins if that link exists. Otherwise a route with a gateway takes the
    // interface the kernel would use to reach that gateway, and a direct route gets none.
    if (linkExists(socket, row.interfaceIndex))
        return int(row.interfaceIndex);
    return row.nextHop ? interfaceReaching(socket, row.nextHop) : 0;
}

// A main-table route with the row's destination, mask, next hop and interface and nothing else.
Route routeFor(nl_sock* socket, const ForwardRow& row) {
    // A mask with non-contiguous ones yields no destination, and so no route.
    const std::optional<int> length = prefixLength(row.mask);
    Address destination = length ? netlinkAddress(row.destination, *length) : Address();
    // Built even when the next hop is 0 and attached only when it is set; if the build fails, the
    // whole route fails.
    Address gateway = netlinkAddress(row.nextHop, 32);
    Route route(rtnl_route_alloc());
    if (!destination || !gateway || !route)
        return {};
    rtnl_route_set_family(route.get(), AF_INET);
    rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
    if (rtnl_route_set_dst(route.get(), destination.get()) < 0)
        return {};
    rtnl_nexthop* hop = rtnl_route_nh_alloc();
    if (!hop)
        return {};
    // When the result is 0, no interface is set on the next hop.
    if (const int index = outgoingInterface(socket, row))
        rtnl_route_nh_set_ifindex(hop, index);
    if (row.nextHop)
        rtnl_route_nh_set_gateway(hop, gateway.get());
    // The route owns the hop from here on and frees it along with itself.
    rtnl_route_add_nexthop(route.get(), hop);
    return route;
}

QString defaultGateway(const std::vector<ForwardRow>& sortedRoutes, quint32 index) {
    for (const ForwardRow& row : sortedRoutes) {
        // Rows come from forwardTable, sorted with destination 0 first and then by metric, so this
        // is the lowest-metric default route on the interface.
        if (row.destination == 0 && row.mask == 0 && row.nextHop && row.interfaceIndex == index)
            return dotted(row.nextHop);
    }
    return {};
}

QString firstAddress(nl_cache* addresses, quint32 index) {
    QString first;
    forEach<rtnl_addr>(addresses, [&](rtnl_addr* address) {
        // Takes the first IPv4 address of the interface in cache order and ignores any later ones.
        if (first.isEmpty() && rtnl_addr_get_family(address) == AF_INET &&
            quint32(rtnl_addr_get_ifindex(address)) == index)
            first = dotted(rowAddress(rtnl_addr_get_local(address)));
    });
    return first;
}

QByteArray hardwareAddress(rtnl_link* link) {
    nl_addr* address = rtnl_link_get_addr(link);
    if (!address)
        return {};
    // The link-layer bytes as libnl holds them; a link without an address gives an empty array.
    return QByteArray(static_cast<const char*>(nl_addr_get_binary_addr(address)), int(nl_addr_get_len(address)));
}

} // namespace

std::optional<std::vector<ForwardRow>> NetlinkRouteTable::forwardTable() const {
    Socket socket = openSocket();
    if (!socket)
        return std::nullopt;
    Cache cache = allocateCache([&](nl_cache** out) { return rtnl_route_alloc_cache(socket.get(), AF_INET, 0, out); });
    if (!cache)
        return std::nullopt;
    std::vector<ForwardRow> rows;
    forEach<rtnl_route>(cache.get(), [&](rtnl_route* route) {
        // Keeps only IPv4 unicast routes of the main table, leaving out local, broadcast,
        // unreachable and other-table routes.
        if (rtnl_route_get_family(route) == AF_INET && rtnl_route_get_table(route) == RT_TABLE_MAIN &&
            rtnl_route_get_type(route) == RTN_UNICAST)
            rows.push_back(rowOf(route));
    });
    std::stable_sort(rows.begin(), rows.end(), [](const ForwardRow& a, const ForwardRow& b) {
        const quint32 left = qbswap(a.destination);
        const quint32 right = qbswap(b.destination);
        return left != right ? left < right : a.metric1 < b.metric1;
    });
    return rows;
}

std::optional<std::vector<NeighbourRow>> NetlinkRouteTable::neighbourTable() const {
    Socket socket = openSocket();
    if (!socket)
        return std::nullopt;
    Cache cache = allocateCache([&](nl_cache** out) { return rtnl_neigh_alloc_cache(socket.get(), out); });
    if (!cache)
        return std::nullopt;
    std::vector<NeighbourRow> rows;
    forEach<rtnl_neigh>(cache.get(), [&](rtnl_neigh* neighbour) {
        if (rtnl_neigh_get_family(neighbour) == AF_INET)
            rows.push_back(
                {rowAddress(rtnl_neigh_get_dst(neighbour)), quint32(std::max(rtnl_neigh_get_ifindex(neighbour), 0))});
    });
    return rows;
}

std::vector<AdapterInfo> NetlinkRouteTable::adapters() const {
    Socket socket = openSocket();
    if (!socket)
        return {};
    Cache links = allocateCache([&](nl_cache** out) { return rtnl_link_alloc_cache(socket.get(), AF_UNSPEC, out); });
    Cache addresses = allocateCache([&](nl_cache** out) { return rtnl_addr_alloc_cache(socket.get(), out); });
    // If either cache fails, the result is an empty list, just as with no adapters at all.
    if (!links || !addresses)
        return {};
    // An unreadable route table leaves every gateway empty rather than failing the call.
    const std::vector<ForwardRow> routes = forwardTable().value_or(std::vector<ForwardRow>{});
    std::vector<AdapterInfo> result;
    forEach<rtnl_link>(links.get(), [&](rtnl_link* link) {
        if (rtnl_link_get_flags(link) & IFF_LOOPBACK)
            return;
        const auto index = quint32(rtnl_link_get_ifindex(link));
        result.push_back({QString::fromUtf8(rtnl_link_get_name(link)), index, defaultGateway(routes, index),
                          firstAddress(addresses.get(), index), hardwareAddress(link)});
    });
    // The result is ordered by interface index, whatever the cache order.
    std::sort(result.begin(), result.end(),
              [](const AdapterInfo& a, const AdapterInfo& b) { return a.index < b.index; });
    return result;
}

bool NetlinkRouteTable::createRoute(const ForwardRow& row) {
    Socket socket = openSocket();
    Route route = socket ? routeFor(socket.get(), row) : Route();
    if (!route)
        return false;
    rtnl_route_set_type(route.get(), RTN_UNICAST);
    // Link scope for on-link routes, universe scope for routes through a gateway.
    rtnl_route_set_scope(route.get(), row.nextHop ? RT_SCOPE_UNIVERSE : RT_SCOPE_LINK);
    // Only kLocalProtocol maps to RTPROT_BOOT and everything else to RTPROT_STATIC, so a kernel
    // route that is read and then recreated comes back as a boot route.
    rtnl_route_set_protocol(route.get(), row.protocol == kLocalProtocol ? RTPROT_BOOT : RTPROT_STATIC);
    // The row's metric becomes the kernel's route priority.
    rtnl_route_set_priority(route.get(), row.metric1);
    // Without NLM_F_EXCL a route through another gateway may sit beside one to the same
    // destination and metric, as on other systems; an exact duplicate is still refused.
    return rtnl_route_add(socket.get(), route.get(), 0) == 0;
}

bool NetlinkRouteTable::deleteRoute(const ForwardRow& row) {
    Socket socket = openSocket();
    Route route = socket ? routeFor(socket.get(), row) : Route();
    nl_msg* message = nullptr;
    // The delete request is built without being sent, so its header can be rewritten first.
    if (!route || rtnl_route_build_del_request(route.get(), 0, &message) < 0)
        return false;
    // libnl would fill in a protocol, scope and type of its own choosing, and the kernel would
    // then spare routes that DHCP or boot scripts made; unspecified ones match any.
    auto* header = static_cast<rtmsg*>(nlmsg_data(nlmsg_hdr(message)));
    header->rtm_protocol = RTPROT_UNSPEC;
    header->rtm_scope = RT_SCOPE_NOWHERE;
    header->rtm_type = RTN_UNSPEC;
    // Sends the request and waits for the kernel's acknowledgement; 0 means the route was deleted.
    return nl_send_sync(socket.get(), message) == 0;
}

} // namespace qovane
