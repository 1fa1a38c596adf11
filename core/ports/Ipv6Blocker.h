#pragma once

namespace qovane {

// Stops IPv6 traffic from leaving the machine through its own network, while the links
// themselves keep working (link-local and on-link addresses). A tunnel that carries only IPv4,
// or the lockout, would otherwise let programs reach the internet by IPv6 with the machine's
// real address.
class Ipv6Blocker {
public:
    virtual ~Ipv6Blocker() = default;

    // Each answers whether the system now is as asked; doing it twice is harmless.
    virtual bool block() = 0;
    virtual bool unblock() = 0;
    virtual bool blocked() const = 0;
};

} // namespace qovane
