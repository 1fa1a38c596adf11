#pragma once

#include <QString>

#include <optional>

namespace qovane {

// ICMP echo (ping) of one IPv4 host. Safe to call from several threads at once: every call
// waits only for the reply to its own request, never for another call's.
class EchoService {
public:
    virtual ~EchoService() = default;

    // Sends one echo request with a payload of payloadBytes and the given time to live (0: the
    // system's default) to the host, a dotted IPv4 address or a name that is resolved first.
    // Answers the round-trip time in whole milliseconds, or nothing when no reply came within
    // timeoutMs, the name could not be resolved or the request could not be sent.
    virtual std::optional<int> echo(const QString& host, int payloadBytes, int ttl, int timeoutMs) = 0;
};

} // namespace qovane
