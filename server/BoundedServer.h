#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace qovane::service {

class ConnectionTransport;
class TlsContext;

// An HTTP server whose connections read each request within a byte budget and a time limit.
//
// The library reads a request line or header line until its end however long it is, keeps any
// number of header lines, and takes a chunked body without regard to the payload limit, each
// check made only once the whole thing is in memory; and its read timeout is per read, so one
// byte a second keeps a request open for ever. One client could so take all of the service's
// memory, or hold connections indefinitely. Here the connection's reads stop once a request
// has taken more than `requestBytes()` or `requestTime`: the library then sees a broken request
// and refuses it or closes the connection.
class BoundedServer : public httplib::Server {
public:
    // Where the request time is measured; tests move it by hand.
    using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::size_t headBytes = 32 * 1024;
    static constexpr std::chrono::seconds requestTime{30};

    explicit BoundedServer(MonotonicClock clock = &std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

    // The head allowance plus the payload limit.
    std::size_t requestBytes() const { return headBytes + payload_max_length_; }

    // Serves every connection over TLS with this certificate and key; before listening.
    void serveTls(std::shared_ptr<TlsContext> tls) { tls_ = std::move(tls); }

private:
    bool process_and_close_socket(socket_t socket) override;
    bool serveRequests(ConnectionTransport& transport);

    MonotonicClock clock_;
    std::shared_ptr<TlsContext> tls_;
};

} // namespace qovane::service
