#include "adapters/linux/LinuxEchoService.h"

#include "adapters/linux/IcmpEchoPacket.h"
#include "core/text/ResolveHost.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <random>
#include <utility>

namespace qovane {
namespace {

using Clock = std::chrono::steady_clock;

// The largest payload an IPv4 datagram can carry behind the ICMP header.
constexpr int maximalPayloadBytes = 65507;
// Room for the largest IPv4 header in front of a raw socket's reply.
constexpr std::size_t ipHeaderRoom = 60;

quint16 randomWord() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return quint16(std::uniform_int_distribution<unsigned>(0, 0xffff)(generator));
}

// Process-wide, so no two requests in flight share a sequence number, whichever service
// object sent them.
quint16 takeSequence() {
    static std::atomic<quint16> next{randomWord()};
    return next.fetch_add(1, std::memory_order_relaxed);
}

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&&) = delete;

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

Socket openRawSocket() {
    Socket socket(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (socket.isOpen()) {
        // Every raw ICMP socket sees every ICMP packet the host receives; letting only echo
        // replies through spares concurrent requests most of one another's traffic.
        icmp_filter filter{};
        filter.data = ~(1U << ICMP_ECHOREPLY);
        setsockopt(socket.fd(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
    return socket;
}

// Sets raw when the socket is a raw one.
Socket openSocket(LinuxEchoService::SocketKind kind, bool& raw) {
    using Kind = LinuxEchoService::SocketKind;
    raw = kind == Kind::Raw;
    if (raw)
        return openRawSocket();
    Socket datagram(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (datagram.isOpen() || kind == Kind::Datagram)
        return datagram;
    raw = true;
    return openRawSocket();
}

bool waitReadable(int fd, Clock::time_point deadline) {
    const auto remaining = deadline - Clock::now();
    if (remaining <= Clock::duration::zero())
        return false;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining);
    const timespec patience{time_t(seconds.count()),
                            long(std::chrono::duration_cast<std::chrono::nanoseconds>(remaining - seconds).count())};
    pollfd watched{fd, POLLIN, 0};
    const int ready = ppoll(&watched, 1, &patience, nullptr);
    return ready > 0 || (ready < 0 && errno == EINTR);
}

} // namespace

LinuxEchoService::LinuxEchoService(SocketKind kind) : kind_(kind) {}

std::optional<int> LinuxEchoService::echo(const QString& host, int payloadBytes, int ttl, int timeoutMs) {
    QString address;
    if (!resolveHostIpv4(host, address))
        return std::nullopt;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.toLatin1().constData(), &target.sin_addr) != 1)
        return std::nullopt;

    bool raw = false;
    const Socket socket = openSocket(kind_, raw);
    if (!socket.isOpen())
        return std::nullopt;
    if (ttl > 0 && setsockopt(socket.fd(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0)
        return std::nullopt;

    // A datagram socket's identifier is its port, which the kernel writes in and matches on
    // arrival; on a raw socket only the identifier and sequence tell this request's reply from
    // those of every other request on the host.
    const quint16 identifier = raw ? randomWord() : 0;
    const quint16 sequence = takeSequence();
    const std::size_t payload = std::size_t(std::clamp(payloadBytes, 0, maximalPayloadBytes));
    const std::vector<unsigned char> request = icmp::echoRequest(identifier, sequence, payload);
    std::vector<unsigned char> received(ipHeaderRoom + request.size());

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(std::max(0, timeoutMs));
    if (sendto(socket.fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof target) < 0)
        return std::nullopt;

    while (waitReadable(socket.fd(), deadline)) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got = recvfrom(socket.fd(), received.data(), received.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        const Clock::time_point arrival = Clock::now();
        if (got < 0 || from.sin_addr.s_addr != target.sin_addr.s_addr)
            continue;
        const auto header = icmp::readEchoHeader(received.data(), std::size_t(got), raw);
        if (!header || header->type != icmp::echoReplyType || header->sequence != sequence)
            continue;
        if (raw && header->identifier != identifier)
            continue;
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(arrival - start).count());
    }
    return std::nullopt;
}

} // namespace qovane
