#pragma once

#include "core/ports/Ipv6Blocker.h"

namespace qovane {

// Blocks with two "unreachable" routes, ::/1 and 8000::/1, in the main table: more specific
// than any default route, less specific than the prefixes of the machine's own links. They carry
// a routing protocol number of the client's own, so only the client's routes are ever removed.
class NetlinkIpv6Blocker final : public Ipv6Blocker {
public:
    static constexpr int routeProtocol = 0x51;

    bool block() override;
    bool unblock() override;
    bool blocked() const override;
};

} // namespace qovane
