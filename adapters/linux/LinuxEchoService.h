#pragma once

#include "core/ports/EchoService.h"

namespace qovane {

// ICMP echo over the sockets of the calling thread's network namespace. Every request gets a
// socket of its own and a sequence number no other request of the process has in flight, so
// concurrent callers never take each other's replies.
//
// Datagram ("ping") sockets need no privilege but only work for groups that
// net.ipv4.ping_group_range admits; raw sockets need CAP_NET_RAW. Automatic takes a datagram
// socket where the kernel allows one and a raw socket otherwise.
class LinuxEchoService final : public EchoService {
public:
    enum class SocketKind { Automatic, Datagram, Raw };

    explicit LinuxEchoService(SocketKind kind = SocketKind::Automatic);

    // Only echo replies count: an error message from a router (unreachable, time exceeded) is
    // no reply, and the request waits for the rest of its timeout.
    std::optional<int> echo(const QString& host, int payloadBytes, int ttl, int timeoutMs) override;

private:
    SocketKind kind_;
};

} // namespace qovane
