/*
 * Stands up a TUN device and a background thread that answers the IPv4 ICMP echo requests routed
 * into it. The thread polls the device and an eventfd, drains every waiting packet, and records
 * the last request per destination. It queues a reply with swapped addresses under the delay set
 * for that destination, in a time-ordered map whose entries are sent once their times pass. The
 * test thread writes delays and reads requests under the same mutex, and the destructor signals
 * the eventfd and joins before closing descriptors.
 */
#include "tests/netns/TunEchoResponder.h"

#include "adapters/linux/IcmpEchoPacket.h"

#include <QHostAddress>

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qovane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t ipHeaderMinimum = 20;
constexpr unsigned char icmpProtocol = 1;
constexpr unsigned char replyTtl = 64;

quint32 addressAt(const unsigned char* bytes) {
    // Big-endian bytes to a number: 0x0A 0x00 0x00 0x01 gives 0x0A000001, the same value
    // QHostAddress::toIPv4Address yields, so map keys from both sides match.
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

// High byte first, network order.
void putChecksum(unsigned char* at, quint16 sum) {
    at[0] = static_cast<unsigned char>(sum >> 8);
    at[1] = static_cast<unsigned char>(sum & 0xff);
}

// The request turned into its reply: addresses swapped, type changed, both checksums redone.
std::string replyTo(const unsigned char* request, std::size_t size, std::size_t ipHeader) {
    std::string reply(reinterpret_cast<const char*>(request), size);
    auto* bytes = reinterpret_cast<unsigned char*>(reply.data());
    // Bytes 12 to 15 and 16 to 19 of the IPv4 header are the source and destination addresses.
    std::swap_ranges(bytes + 12, bytes + 16, bytes + 16);
    bytes[8] = replyTtl;
    // The header checksum covers its own field, so the field is zeroed before summing; the ICMP
    // checksum below is handled the same way.
    bytes[10] = bytes[11] = 0;
    putChecksum(bytes + 10, icmp::checksum(bytes, ipHeader));
    unsigned char* message = bytes + ipHeader;
    message[0] = icmp::echoReplyType;
    message[2] = message[3] = 0;
    // Summed over the whole ICMP message, payload included; identifier, sequence and payload stay
    // as sent so the requester can match the reply.
    putChecksum(message + 2, icmp::checksum(message, size - ipHeader));
    return reply;
}

std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

TunEchoResponder::TunEchoResponder(const std::string& deviceName) {
    // Nonblocking, so serve can read until the device queue is empty without stalling.
    device_ = open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (device_ < 0)
        throw std::runtime_error(failure("cannot open /dev/net/tun"));
    ifreq request{};
    // Without IFF_NO_PI each packet would start with a packet-information prefix, while take
    // expects the IP header at byte 0.
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    // The zeroed request keeps the name terminated; longer names are cut to IFNAMSIZ - 1 bytes.
    std::strncpy(request.ifr_name, deviceName.c_str(), IFNAMSIZ - 1);
    if (ioctl(device_, TUNSETIFF, &request) != 0) {
        const std::string problem = failure("cannot create the TUN device");
        // A throwing constructor runs no destructor, so the descriptor is closed here.
        close(device_);
        throw std::runtime_error(problem);
    }
    wake_ = eventfd(0, EFD_CLOEXEC);
    // Started last, once both descriptors exist.
    server_ = std::thread([this] { serve(); });
}

TunEchoResponder::~TunEchoResponder() {
    const quint64 one = 1;
    // A lost wake-up would leave join waiting forever, so the process is ended instead.
    if (write(wake_, &one, sizeof one) != sizeof one)
        std::terminate();
    // Joined before the descriptors close, so the thread never polls or writes a closed one.
    server_.join();
    close(wake_);
    close(device_);
}

void TunEchoResponder::answer(const QString& address, std::chrono::milliseconds delay) {
    const std::lock_guard lock(mutex_);
    // A later call for the same address replaces its delay.
    delays_[QHostAddress(address).toIPv4Address()] = delay;
}

std::optional<TunEchoResponder::Request> TunEchoResponder::lastRequest(const QString& address) const {
    const std::lock_guard lock(mutex_);
    const auto found = requests_.find(QHostAddress(address).toIPv4Address());
    return found == requests_.end() ? std::nullopt : std::optional(found->second);
}

void TunEchoResponder::serve() {
    DueReplies due;
    unsigned char packet[65536];
    for (;;) {
        const Clock::time_point now = Clock::now();
        // Replies whose time has come go out in time order.
        while (!due.empty() && due.begin()->first <= now) {
            const std::string& reply = due.begin()->second;
            // A full device queue loses the reply, as a congested link would.
            [[maybe_unused]] const ssize_t written = write(device_, reply.data(), reply.size());
            due.erase(due.begin());
        }
        timespec patience{};
        const timespec* wait = nullptr;
        if (!due.empty()) {
            const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(due.begin()->first - now);
            // The wait lasts until the earliest queued reply, for example 100 ms left gives {0,
            // 100000000}; with nothing queued ppoll waits without limit.
            patience = {time_t(rest.count() / 1000000000), long(rest.count() % 1000000000)};
            wait = &patience;
        }
        pollfd watched[] = {{device_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (ppoll(watched, 2, wait, nullptr) < 0 && errno != EINTR)
            return;
        // Replies still queued are dropped when the destructor wakes the thread.
        if (watched[1].revents)
            return;
        for (ssize_t got; (got = read(device_, packet, sizeof packet)) > 0;)
            take(packet, std::size_t(got), due);
    }
}

void TunEchoResponder::take(const unsigned char* packet, std::size_t size, DueReplies& due) {
    // Only IPv4 packets carrying ICMP, at least a minimal header long, go further.
    if (size < ipHeaderMinimum || (packet[0] >> 4) != 4 || packet[9] != icmpProtocol)
        return;
    // The header length field counts 32-bit words, so a first byte of 0x45 gives 20 bytes.
    const std::size_t ipHeader = std::size_t(packet[0] & 0x0f) * 4;
    const auto header = icmp::readEchoHeader(packet, size, true);
    if (!header || header->type != icmp::echoRequestType)
        return;
    const quint32 destination = addressAt(packet + 16);
    const std::lock_guard lock(mutex_);
    // Recorded whether a delay is set or not, so tests can inspect pings to silent addresses too.
    requests_[destination] = {packet[8], int(size - ipHeader - icmp::headerBytes)};
    const auto delay = delays_.find(destination);
    if (delay != delays_.end())
        due.emplace(Clock::now() + delay->second, replyTo(packet, size, ipHeader));
}

} // namespace qovane
