#pragma once

#include "core/ports/RouteTable.h"
#include "core/text/PlatformListings.h"

// winsock2 must come before windows.h, which iphlpapi pulls in.
#include <winsock2.h>
// Before iphlpapi.h, which otherwise declares the IP Helper's newer rows and calls without
// their address types, for every file that includes it later.
#include <ws2ipdef.h>

#include <iphlpapi.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace qovane {

// Conversions between IP Helper's rows and the route port's rows. IP Helper already keeps
// addresses in network byte order (the first dotted octet in the lowest-order byte), as the
// port does, so addresses are copied as they are and never swapped.

ForwardRow forwardRowFromMib(const MIB_IPFORWARDROW& mib);
MIB_IPFORWARDROW mibFromForwardRow(const ForwardRow& row);

NeighbourRow neighbourRowFromMib(const MIB_IPNETROW& mib);

// The adapter's GUID name, index, first gateway, first address and hardware address.
AdapterInfo adapterInfoFromMib(const IP_ADAPTER_INFO& mib);

// IP Helper writes "0.0.0.0" (or nothing) where an adapter has no address or gateway; the port
// leaves such a field empty.
QString adapterAddressText(const IP_ADDR_STRING& address);

// Lowest destination first, read as the dotted form orders it (so 10.0.0.0 before 192.0.2.0
// whatever the value's byte order), equal destinations by metric1; otherwise the system's order
// is kept.
void sortForwardRows(std::vector<ForwardRow>& rows);

// The listing rows of the route and adapter tables as the machine identity reads them. The port's
// adapters carry no type or DHCP flag, which the identity does not read; they are left 0.
RouteListingRow routeListingRow(const ForwardRow& row);
AdapterListingRow adapterListingRow(const AdapterInfo& adapter);

// The interface a route is asked for on. The engine asks for a made-up index (65540) when it
// found no neighbour entry for the gateway; the system would refuse that, while the next hop
// still tells where the route has to leave. So a row whose interface does not exist goes out on
// the interface that reaches its next hop, when there is one.
quint32 interfaceForRoute(const ForwardRow& row, bool interfaceExists, std::optional<quint32> interfaceReachingNextHop);

// Runs one of IP Helper's two-call table reads, read(buffer, &size): the first call, without a
// buffer, must report the size it needs with `tooSmall`; the second fills the buffer. A table
// that grows between the two calls is measured again, a few times. Nothing when the table cannot
// be read; an empty buffer when the first call says there are no rows (ERROR_NO_DATA) and the
// caller takes that as an empty table.
template <typename Read>
std::optional<std::vector<std::byte>> readIpHelperTable(Read read, DWORD tooSmall, bool noDataIsEmpty = false) {
    constexpr int attempts = 4;
    ULONG size = 0;
    const DWORD first = read(nullptr, &size);
    if (first == ERROR_NO_DATA && noDataIsEmpty)
        return std::vector<std::byte>();
    if (first != tooSmall)
        return std::nullopt;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Room for at least a table's count, so a buffer is never handed over empty.
        std::vector<std::byte> buffer(std::max<std::size_t>(size, sizeof(DWORD) * 2));
        size = ULONG(buffer.size());
        const DWORD result = read(buffer.data(), &size);
        if (result == NO_ERROR)
            return buffer;
        if (result != tooSmall)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace qovane
