#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qovane {

// A far side for echo tests: answers the ICMP echo requests that the kernel routes into a TUN
// device, each after the delay chosen for its destination address, so tests get replies with
// known round-trip times (the build machine has no netem). Requests to addresses without a
// delay stay unanswered, like hosts that drop pings.
//
// The device lives in the network namespace of the thread that creates the responder and goes
// away with it; the test gives it an address and brings it up:
//   TunEchoResponder far("far0");
//   net.ip({"addr", "add", "203.0.113.1/24", "dev", "far0"});  net.ip({"link", "set", "far0", "up"});
//   far.answer("203.0.113.10", 100ms);
class TunEchoResponder {
public:
    // Throws std::runtime_error with the reason when the device cannot be made (it needs
    // CAP_NET_ADMIN in the namespace and /dev/net/tun).
    explicit TunEchoResponder(const std::string& deviceName);
    ~TunEchoResponder();

    TunEchoResponder(const TunEchoResponder&) = delete;
    TunEchoResponder& operator=(const TunEchoResponder&) = delete;

    void answer(const QString& address, std::chrono::milliseconds delay);

    // What the last request to the address carried, answered or not.
    struct Request {
        int ttl = 0;
        int payloadBytes = 0;
    };
    std::optional<Request> lastRequest(const QString& address) const;

private:
    // Replies waiting for their moment, earliest first.
    using DueReplies = std::multimap<std::chrono::steady_clock::time_point, std::string>;

    void serve();
    void take(const unsigned char* packet, std::size_t size, DueReplies& due);

    int device_ = -1;
    int wake_ = -1;
    mutable std::mutex mutex_;
    std::map<quint32, std::chrono::milliseconds> delays_;
    std::map<quint32, Request> requests_;
    std::thread server_;
};

} // namespace qovane
