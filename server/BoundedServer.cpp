#include "server/BoundedServer.h"

#include "server/ConnectionTransport.h"
#include "server/TlsContext.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace qovane::service {
namespace {

using Clock = std::chrono::steady_clock;

// How often a connection waiting for its next request checks whether the server is stopping.
constexpr std::chrono::milliseconds stopCheckInterval{100};

std::chrono::milliseconds duration(time_t seconds, time_t microseconds) {
    return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
}

void addressOf(socket_t socket, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int got = peer ? ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                         : ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    if (got != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// The connection as the library's request parser sees it: buffered reads that fail once the
// current request is over its budget of bytes or time.
class BoundedStream : public httplib::Stream {
public:
    BoundedStream(ConnectionTransport& transport, const BoundedServer::MonotonicClock& clock,
                  std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
        : transport_(transport), clock_(clock), readTimeout_(readTimeout), writeTimeout_(writeTimeout) {}

    void startRequest(std::size_t bytes, std::chrono::seconds time) {
        bytesLeft_ = bytes;
        deadline_ = clock_() + time;
        answered_ = false;
    }
    // The status line for a request cut off by its budget, when the library wrote no answer of
    // its own; null when it was not cut off or has been answered.
    const char* unansweredCutOff() const {
        if (answered_)
            return nullptr;
        if (bytesLeft_ == 0)
            return "431 Request Header Fields Too Large";
        return clock_() >= deadline_ ? "408 Request Timeout" : nullptr;
    }
    bool hasBuffered() const { return begin_ < end_ || transport_.hasPending(); }

    bool is_readable() const override { return hasBuffered() || waitForSocket(socket(), POLLIN, readWait()); }
    bool is_writable() const override { return waitForSocket(socket(), POLLOUT, writeTimeout_); }

    ssize_t read(char* data, size_t size) override {
        if (bytesLeft_ == 0)
            return -1;
        if (begin_ == end_ && !fill())
            return -1;
        const std::size_t count = std::min({size, end_ - begin_, bytesLeft_});
        std::memcpy(data, buffer_ + begin_, count);
        begin_ += count;
        bytesLeft_ -= count;
        return ssize_t(count);
    }

    ssize_t write(const char* data, size_t size) override {
        answered_ = true;
        return transport_.send(data, size, writeTimeout_);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(socket(), true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(socket(), false, ip, port); }
    socket_t socket() const override { return transport_.socket(); }

private:
    // A read waits no longer than the read timeout, nor past the request's deadline.
    std::chrono::milliseconds readWait() const {
        const auto untilDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - clock_());
        return std::min(readTimeout_, untilDeadline);
    }

    // The time is checked here, once per read from the socket rather than per byte parsed.
    bool fill() {
        if (clock_() >= deadline_)
            return false;
        const ssize_t got = transport_.receive(buffer_, sizeof buffer_, readWait());
        if (got <= 0)
            return false;
        begin_ = 0;
        end_ = std::size_t(got);
        return true;
    }

    ConnectionTransport& transport_;
    const BoundedServer::MonotonicClock& clock_;
    std::chrono::milliseconds readTimeout_;
    std::chrono::milliseconds writeTimeout_;
    char buffer_[4096];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t bytesLeft_ = 0;
    Clock::time_point deadline_;
    bool answered_ = false;
};

// The library answers a broken head or body itself, but drops a connection whose request line
// never ended; a client cut off there still learns why.
void refuse(httplib::Stream& stream, const char* status) {
    const std::string answer = std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    stream.write(answer.data(), answer.size());
}

} // namespace

// The library's own loop, with the request budget: up to keep_alive_max_count_ requests per
// connection, each begun within keep_alive_timeout_sec_ of the previous answer. An https
// listener's handshake has the time budget of a request.
bool BoundedServer::process_and_close_socket(socket_t socket) {
    bool served = false;
    {
        ConnectionTransport transport(socket, tls_ ? tls_->context() : nullptr);
        if (transport.open(requestTime))
            served = serveRequests(transport);
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return served;
}

bool BoundedServer::serveRequests(ConnectionTransport& transport) {
    BoundedStream stream(transport, clock_, duration(read_timeout_sec_, read_timeout_usec_),
                         duration(write_timeout_sec_, write_timeout_usec_));
    bool served = false;
    for (std::size_t count = 0; count < keep_alive_max_count_; ++count) {
        const auto idleUntil = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        bool readable = stream.hasBuffered();
        while (!readable && svr_sock_ != INVALID_SOCKET && Clock::now() < idleUntil)
            readable = waitForSocket(transport.socket(), POLLIN, stopCheckInterval);
        if (!readable || svr_sock_ == INVALID_SOCKET)
            break;
        stream.startRequest(requestBytes(), requestTime);
        bool connectionClosed = false;
        served = process_request(stream, count + 1 == keep_alive_max_count_, connectionClosed, {});
        if (!served || connectionClosed) {
            if (const char* status = stream.unansweredCutOff())
                refuse(stream, status);
            break;
        }
    }
    return served;
}

} // namespace qovane::service
