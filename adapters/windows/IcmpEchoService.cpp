/*
 * Sends one ICMP echo to a host's IPv4 address and reports the round-trip time in milliseconds.
 * echo resolves the host, opens a handle of its own through IcmpHandle, fills a patterned payload
 * and waits in IcmpSendEcho2 on a reply buffer sized by replyBufferSize. It then hands the reply
 * count and the first reply to roundTrip.
 */
#include "adapters/windows/IcmpEchoService.h"

#include "core/text/ResolveHost.h"

#include <QHostAddress>
#include <QtEndian>

#include <winternl.h>

#include <algorithm>
#include <vector>

namespace qovane {
namespace {

// Room for the IP header and the first eight bytes of the request that an ICMP error message
// quotes.
constexpr std::size_t errorMessageRoom = 8;

// Closes the handle it opened when it is destroyed; a failed open, which gives
// INVALID_HANDLE_VALUE, is never closed.
class IcmpHandle {
public:
    IcmpHandle() : handle_(IcmpCreateFile()) {}
    IcmpHandle(const IcmpHandle&) = delete;
    IcmpHandle& operator=(const IcmpHandle&) = delete;
    ~IcmpHandle() {
        if (isOpen())
            IcmpCloseHandle(handle_);
    }
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::optional<IPAddr> ipv4Address(const QString& host) {
    QString dotted;
    if (!resolveHostIpv4(host, dotted))
        return std::nullopt;
    bool readable = false;
    const quint32 hostOrder = QHostAddress(dotted).toIPv4Address(&readable);
    if (!readable)
        return std::nullopt;
    return IPAddr(qToBigEndian(hostOrder));
}

} // namespace

std::size_t IcmpEchoService::replyBufferSize(std::size_t payloadBytes) {
    return sizeof(ICMP_ECHO_REPLY) + payloadBytes + errorMessageRoom + sizeof(IO_STATUS_BLOCK);
}

std::optional<int> IcmpEchoService::roundTrip(DWORD replyCount, const ICMP_ECHO_REPLY& reply, IPAddr target,
                                              int timeoutMs) {
    // No reply, any error status (such as a router's message) or a reply from another address
    // answers nothing.
    if (replyCount == 0 || reply.Status != IP_SUCCESS || reply.Address != target)
        return std::nullopt;
    // A reply slower than the timeout is refused; a negative timeout counts as 0.
    if (reply.RoundTripTime > ULONG(std::max(timeoutMs, 0)))
        return std::nullopt;
    return int(reply.RoundTripTime);
}

std::optional<int> IcmpEchoService::echo(const QString& host, int payloadBytes, int ttl, int timeoutMs) {
    if (timeoutMs <= 0)
        return std::nullopt;
    const std::optional<IPAddr> target = ipv4Address(host);
    const IcmpHandle handle;
    if (!target || !handle.isOpen())
        return std::nullopt;

    const auto payloadSize = std::size_t(std::clamp(payloadBytes, 0, maximalPayloadBytes));
    // Never empty, so the request data is a real pointer even for an empty payload.
    std::vector<unsigned char> payload(std::max<std::size_t>(payloadSize, 1));
    // The letters 'a' through 'w' repeat, so a 100-byte payload runs a..w four times, then a..h.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<unsigned char>('a' + i % 23);
    IP_OPTION_INFORMATION options{};
    // The TTL is clamped into 1..255, but the options are handed over only when ttl is above 0.
    options.Ttl = UCHAR(std::clamp(ttl, 1, 255));
    // The buffer holds ICMP_ECHO_REPLY structures, so it is laid out for them.
    std::vector<ICMP_ECHO_REPLY> reply(replyBufferSize(payloadSize) / sizeof(ICMP_ECHO_REPLY) + 1);

    // The size sent is payloadSize, so the single placeholder byte of an empty payload never goes
    // out.
    const DWORD replies = IcmpSendEcho2(handle.get(), nullptr, nullptr, nullptr, *target, payload.data(),
                                        WORD(payloadSize), ttl > 0 ? &options : nullptr, reply.data(),
                                        DWORD(reply.size() * sizeof(ICMP_ECHO_REPLY)), DWORD(timeoutMs));
    return roundTrip(replies, reply.front(), *target, timeoutMs);
}

} // namespace qovane
