/*
 * Blocks IPv6 traffic by adding two /1 routes that together cover every IPv6 address and send it
 * to the loopback interface, and removes them again. block and unblock each find the loopback
 * adapter and read the IPv6 forward table, then add only the missing routes or delete the matching
 * ones. Both then ask blocked, which reads everything again, for their answer. The create and
 * delete functions are looked up in iphlpapi.dll at run time. Routes are matched by loopback LUID
 * and prefix only, so a route with the same prefix from any source on the loopback counts as one
 * of these.
 */
#include "adapters/windows/WinIpv6Blocker.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace qovane {
namespace {

using RouteFunction = NETIO_STATUS(WINAPI*)(const MIB_IPFORWARD_ROW2*);

// Bounds the retries when the adapter list keeps growing between the size answer and the next
// read.
constexpr int readAttempts = 4;

RouteFunction routeFunction(const char* name) {
    // GetModuleHandleW does not load the DLL, so the lookup yields null unless iphlpapi.dll is
    // already loaded in this process.
    const HMODULE module = GetModuleHandleW(L"iphlpapi.dll");
    return module ? reinterpret_cast<RouteFunction>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

struct Loopback {
    NET_LUID luid{};
    NET_IFINDEX index = 0;
};

std::optional<Loopback> findLoopback() {
    const ULONG flags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                        GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
    // On ERROR_BUFFER_OVERFLOW, GetAdaptersAddresses stores the size it needs here, and the next
    // attempt allocates that.
    ULONG size = 16 * 1024;
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        // The list holds pointers, so the buffer is laid out for them.
        std::vector<void*> buffer(size / sizeof(void*) + 1);
        // The size is rounded up to whole pointers plus one: 16384 bytes with 8-byte pointers
        // gives 2049 elements, so 16392 bytes are offered.
        size = ULONG(buffer.size() * sizeof(void*));
        auto* first = static_cast<IP_ADAPTER_ADDRESSES*>(static_cast<void*>(buffer.data()));
        const ULONG result = GetAdaptersAddresses(AF_INET6, flags, nullptr, first, &size);
        if (result == ERROR_BUFFER_OVERFLOW)
            continue;
        if (result != NO_ERROR)
            return std::nullopt;
        for (const IP_ADAPTER_ADDRESSES* adapter = first; adapter; adapter = adapter->Next)
            if (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK && adapter->Ipv6Enabled)
                return Loopback{adapter->Luid, adapter->Ipv6IfIndex};
        // A list without an IPv6 loopback adapter ends the search without retrying.
        return std::nullopt;
    }
    return std::nullopt;
}

// The rows of the IPv6 forward table; nothing when it cannot be read.
std::optional<std::vector<MIB_IPFORWARD_ROW2>> ipv6Routes() {
    MIB_IPFORWARD_TABLE2* table = nullptr;
    if (GetIpForwardTable2(AF_INET6, &table) != NO_ERROR)
        return std::nullopt;
    // Copied so the table can be freed at once; each table GetIpForwardTable2 returns must go back
    // through FreeMibTable.
    std::vector<MIB_IPFORWARD_ROW2> rows(table->Table, table->Table + table->NumEntries);
    FreeMibTable(table);
    return rows;
}

bool sameLuid(NET_LUID a, NET_LUID b) {
    return a.Value == b.Value;
}

// Compares the length and all 16 address bytes; family and interface are left to the callers.
bool samePrefix(const MIB_IPFORWARD_ROW2& a, const MIB_IPFORWARD_ROW2& b) {
    return a.DestinationPrefix.PrefixLength == b.DestinationPrefix.PrefixLength &&
           std::memcmp(&a.DestinationPrefix.Prefix.Ipv6.sin6_addr, &b.DestinationPrefix.Prefix.Ipv6.sin6_addr,
                       sizeof(IN6_ADDR)) == 0;
}

bool present(const std::vector<MIB_IPFORWARD_ROW2>& table, const MIB_IPFORWARD_ROW2& route) {
    return std::any_of(table.begin(), table.end(), [&](const MIB_IPFORWARD_ROW2& row) {
        // Interface and prefix decide a match; next hop, metric and protocol are ignored.
        return sameLuid(row.InterfaceLuid, route.InterfaceLuid) && samePrefix(row, route);
    });
}

} // namespace

std::array<MIB_IPFORWARD_ROW2, 2> WinIpv6Blocker::blockingRoutes(NET_LUID loopback, NET_IFINDEX loopbackIndex) {
    std::array<MIB_IPFORWARD_ROW2, 2> routes{};
    // Half 0 gives ::/1, with the first bit 0, and half 1 gives 8000::/1, with the first bit 1.
    // Together they cover every address and, being longer prefixes, outrank a ::/0 default route.
    for (std::size_t half = 0; half < routes.size(); ++half) {
        MIB_IPFORWARD_ROW2& row = routes[half];
        // The defaults InitializeIpForwardEntry documents, with the fields it leaves invalid set.
        row.ValidLifetime = row.PreferredLifetime = 0xFFFFFFFF;
        row.Loopback = row.AutoconfigureAddress = row.Publish = row.Immortal = TRUE;
        row.SitePrefixLength = 0;
        row.Metric = 0;
        row.Protocol = RouteProtocolNetMgmt;
        row.InterfaceLuid = loopback;
        row.InterfaceIndex = loopbackIndex;
        row.DestinationPrefix.Prefix.si_family = AF_INET6;
        row.DestinationPrefix.Prefix.Ipv6.sin6_addr.s6_addr[0] = half ? 0x80 : 0x00;
        row.DestinationPrefix.PrefixLength = 1;
        row.NextHop.si_family = AF_INET6;
    }
    return routes;
}

bool WinIpv6Blocker::isBlockingRoute(const MIB_IPFORWARD_ROW2& row, NET_LUID loopback) {
    if (row.DestinationPrefix.Prefix.si_family != AF_INET6 || !sameLuid(row.InterfaceLuid, loopback))
        return false;
    // Index 0 is enough, since only the prefixes of these rows are compared.
    const auto routes = blockingRoutes(loopback, 0);
    return std::any_of(routes.begin(), routes.end(),
                       [&](const MIB_IPFORWARD_ROW2& ours) { return samePrefix(row, ours); });
}

bool WinIpv6Blocker::block() {
    const RouteFunction create = routeFunction("CreateIpForwardEntry2");
    const std::optional<Loopback> loopback = findLoopback();
    const auto table = ipv6Routes();
    // All three are needed before any route is added; block then fails without touching the table.
    if (!create || !loopback || !table)
        return false;
    for (const MIB_IPFORWARD_ROW2& route : blockingRoutes(loopback->luid, loopback->index))
        if (!present(*table, route))
            create(&route);
    return blocked();
}

bool WinIpv6Blocker::unblock() {
    const std::optional<Loopback> loopback = findLoopback();
    const auto table = ipv6Routes();
    if (!loopback || !table)
        return false;
    // Looked up only after the table read; a missing delete function fails unblock only when a
    // matching route exists.
    const RouteFunction remove = routeFunction("DeleteIpForwardEntry2");
    for (const MIB_IPFORWARD_ROW2& row : *table) {
        if (!isBlockingRoute(row, loopback->luid))
            continue;
        if (!remove)
            return false;
        remove(&row);
    }
    // blocked needs both halves, so this is true once at least one of them is gone.
    return !blocked();
}

bool WinIpv6Blocker::blocked() const {
    const std::optional<Loopback> loopback = findLoopback();
    // The table is read only when a loopback was found; either missing gives false.
    const auto table = loopback ? ipv6Routes() : std::nullopt;
    if (!table)
        return false;
    const auto routes = blockingRoutes(loopback->luid, loopback->index);
    // Both halves must be present; one alone counts as not blocked.
    return std::all_of(routes.begin(), routes.end(),
                       [&](const MIB_IPFORWARD_ROW2& route) { return present(*table, route); });
}

} // namespace qovane
