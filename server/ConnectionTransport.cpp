/*
 * Carries a connection's bytes over either the plain socket or a TLS session on it, with each call
 * bounded by a time limit. open must come first: without a TLS context it does nothing, otherwise
 * it makes the socket non-blocking and runs the handshake. receive and send then use the socket
 * directly, or loop over SSL_read and SSL_write, waiting through waitToRetry for whatever
 * readiness OpenSSL asks for until the deadline. The destructor frees the session.
 */
#include "server/ConnectionTransport.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace qovane::service {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds remaining(Clock::time_point deadline) {
    // Clamped at zero, so a deadline already passed becomes a poll that returns at once.
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                    std::chrono::milliseconds(0));
}

int clampedSize(std::size_t size) {
    // OpenSSL takes int lengths, so a larger size is cut to INT_MAX bytes per call; send's loop
    // sends the rest, and receive answers a partial count.
    return int(std::min<std::size_t>(size, INT_MAX));
}

} // namespace

bool waitForSocket(socket_t socket, short events, std::chrono::milliseconds limit) {
    pollfd wanted{socket, events, 0};
    int ready;
    do
        ready = ::poll(&wanted, 1, int(std::max<long long>(limit.count(), 0)));
    while (ready < 0 && errno == EINTR);
    // Zero (a timeout) and an error both count as not ready.
    return ready > 0;
}

ConnectionTransport::ConnectionTransport(socket_t socket, SSL_CTX* tls) : socket_(socket), tls_(tls) {}

ConnectionTransport::~ConnectionTransport() {
    if (!session_)
        return;
    // One try at a polite close: the socket is non-blocking and closes right after anyway.
    if (established_)
        SSL_shutdown(session_);
    SSL_free(session_);
}

bool ConnectionTransport::waitToRetry(int result, Deadline deadline) const {
    const int reason = SSL_get_error(session_, result);
    if (reason == SSL_ERROR_WANT_READ)
        return waitForSocket(socket_, POLLIN, remaining(deadline));
    if (reason == SSL_ERROR_WANT_WRITE)
        return waitForSocket(socket_, POLLOUT, remaining(deadline));
    return false;
}

bool ConnectionTransport::open(std::chrono::milliseconds limit) {
    if (!tls_)
        return true;
    session_ = SSL_new(tls_);
    if (!session_)
        return false;
    // TLS reads a record whole before it hands anything over; on a blocking socket one
    // trickled record would hold the worker past every limit.
    ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    SSL_set_fd(session_, socket_);
    const Deadline deadline = Clock::now() + limit;
    for (;;) {
        // Leftover errors in this thread's queue would make SSL_get_error misread the result, so
        // each attempt starts with an empty queue.
        ERR_clear_error();
        const int result = SSL_accept(session_);
        if (result == 1)
            return established_ = true;
        if (!waitToRetry(result, deadline))
            return false;
    }
}

bool ConnectionTransport::hasPending() const {
    return session_ && SSL_pending(session_) > 0;
}

ssize_t ConnectionTransport::receive(char* data, std::size_t size, std::chrono::milliseconds limit) {
    if (!session_) {
        if (!waitForSocket(socket_, POLLIN, limit))
            return -1;
        ssize_t got;
        do
            got = ::recv(socket_, data, size, 0);
        while (got < 0 && errno == EINTR);
        return got;
    }
    const Deadline deadline = Clock::now() + limit;
    for (;;) {
        ERR_clear_error();
        const int got = SSL_read(session_, data, clampedSize(size));
        if (got > 0)
            return got;
        // A clean TLS close by the peer answers 0, the same end-of-stream value recv gives.
        if (SSL_get_error(session_, got) == SSL_ERROR_ZERO_RETURN)
            return 0;
        if (!waitToRetry(got, deadline))
            return -1;
    }
}

ssize_t ConnectionTransport::send(const char* data, std::size_t size, std::chrono::milliseconds limit) {
    if (!session_) {
        if (!waitForSocket(socket_, POLLOUT, limit))
            return -1;
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; on this path fewer bytes than
        // asked may be sent.
        return ::send(socket_, data, size, MSG_NOSIGNAL);
    }
    const Deadline deadline = Clock::now() + limit;
    std::size_t sent = 0;
    while (sent < size) {
        ERR_clear_error();
        const int result = SSL_write(session_, data + sent, clampedSize(size - sent));
        if (result > 0)
            sent += std::size_t(result);
        else if (!waitToRetry(result, deadline))
            return -1;
    }
    // This is reached only once every byte has gone out.
    return ssize_t(size);
}

} // namespace qovane::service
