#pragma once

#include "core/ports/Ipv6Blocker.h"

#include <winsock2.h>

#include <ws2ipdef.h>

#include <iphlpapi.h>

#include <netioapi.h>

#include <array>

namespace qovane {

// Blocks with two routes, ::/1 and 8000::/1, on the loopback interface: more specific than any
// default route, less specific than the prefixes of the machine's own links (link-local and
// on-link routes keep working), and Windows drops what the loopback interface is handed for
// an address that is not the machine's own. Only routes of exactly that shape are ever removed.
//
// CreateIpForwardEntry2 and DeleteIpForwardEntry2 are looked up when used: systems without them
// (wine among them) answer false to block(), and the program runs on.
class WinIpv6Blocker final : public Ipv6Blocker {
public:
    bool block() override;
    bool unblock() override;
    bool blocked() const override;

    // The two routes on the interface with that LUID and index.
    static std::array<MIB_IPFORWARD_ROW2, 2> blockingRoutes(NET_LUID loopback, NET_IFINDEX loopbackIndex);
    // Whether the row is one of the two on that interface.
    static bool isBlockingRoute(const MIB_IPFORWARD_ROW2& row, NET_LUID loopback);
};

} // namespace qovane
