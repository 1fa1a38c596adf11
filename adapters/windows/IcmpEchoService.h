#pragma once

#include "core/ports/EchoService.h"

#include <winsock2.h>
// Before iphlpapi.h, which otherwise declares the IP Helper's newer rows and calls without
// their address types, for every file that includes it later.
#include <ws2ipdef.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include <cstddef>

namespace qovane {

// ICMP echo through the system's ICMP handle (IcmpCreateFile, IcmpSendEcho2 without an event,
// so the calling thread waits). Every request opens a handle of its own, so concurrent callers
// never see each other's replies.
//
// Only an echo reply from the host counts: the system also hands back a router's error message
// (unreachable, time exceeded) as a reply with an error status, and that answers nothing, at
// once rather than after the timeout.
class IcmpEchoService final : public EchoService {
public:
    // A timeout of 0 or less answers nothing without sending.
    std::optional<int> echo(const QString& host, int payloadBytes, int ttl, int timeoutMs) override;

    // The largest payload the system sends.
    static constexpr int maximalPayloadBytes = 65500;

    // The round-trip time that IcmpSendEcho2's answer (its count of replies and the first reply
    // in the buffer) stands for; target is the address asked, in network byte order.
    static std::optional<int> roundTrip(DWORD replyCount, const ICMP_ECHO_REPLY& reply, IPAddr target, int timeoutMs);

    // Room for one reply carrying the payload back, an ICMP error message and the status block
    // the system puts behind them.
    static std::size_t replyBufferSize(std::size_t payloadBytes);
};

} // namespace qovane
