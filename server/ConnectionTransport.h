#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

using SSL = struct ssl_st;
using SSL_CTX = struct ssl_ctx_st;

namespace qovane::service {

// Waits until the socket is ready for `events` (POLLIN, POLLOUT) or the limit has passed.
bool waitForSocket(socket_t socket, short events, std::chrono::milliseconds limit);

// How one connection's bytes travel: straight over the socket, or through TLS when the
// listener has a certificate. No call waits past the limit it is given, so a client that
// trickles its handshake or its records holds a worker no longer than a plain one could.
class ConnectionTransport {
public:
    // `tls` null: plain. The transport does not close the socket.
    ConnectionTransport(socket_t socket, SSL_CTX* tls);
    ~ConnectionTransport();
    ConnectionTransport(const ConnectionTransport&) = delete;
    ConnectionTransport& operator=(const ConnectionTransport&) = delete;

    // Completes the TLS handshake within the limit; a plain connection is open at once.
    bool open(std::chrono::milliseconds limit);
    // Bytes already received and decrypted that a read returns without waiting.
    bool hasPending() const;
    // Up to `size` bytes; 0 when the peer has closed, -1 on failure or once the limit passed.
    ssize_t receive(char* data, std::size_t size, std::chrono::milliseconds limit);
    // All `size` bytes, or -1.
    ssize_t send(const char* data, std::size_t size, std::chrono::milliseconds limit);

    socket_t socket() const { return socket_; }

private:
    using Deadline = std::chrono::steady_clock::time_point;
    // After a TLS call that could not go on: waits for what it wants from the socket.
    bool waitToRetry(int result, Deadline deadline) const;

    socket_t socket_;
    SSL_CTX* tls_;
    SSL* session_ = nullptr;
    bool established_ = false;
};

} // namespace qovane::service
