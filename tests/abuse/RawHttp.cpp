/*
 * A test client that opens a plain TCP connection to a loopback port, writes bytes exactly as
 * given, and reads back one HTTP answer. RawConnection binds a chosen source address before
 * connecting, then switches to non-blocking mode. exchange interleaves sending and receiving under
 * poll until the answer is whole, the service closes, or the deadline passes. statusOf and bodyOf
 * split an answer gathered that way.
 */
#include "RawHttp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace qovane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Port 0 leaves the choice of port to the kernel, which the constructor uses for the client's
// source side.
sockaddr_in loopback(const char* address, int port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &socketAddress.sin_addr);
    return socketAddress;
}

std::string lowered(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127; lowering lets
    // header names match in any case.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Whether `answer` holds a whole head and as much body as its Content-Length announces.
bool isComplete(const std::string& answer) {
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return false;
    const std::string head = lowered(answer.substr(0, headEnd));
    const std::size_t length = head.find("\r\ncontent-length:");
    if (length == std::string::npos)
        return false; // the body runs until the service closes
    // 17 is the length of "\r\ncontent-length:", and strtoull skips the space after it. With
    // "Content-Length: 5", the answer is complete once its size reaches headEnd + 4 + 5.
    const std::size_t bodyBytes = std::strtoull(head.c_str() + length + 17, nullptr, 10);
    return answer.size() >= headEnd + 4 + bodyBytes;
}

} // namespace

RawConnection::RawConnection(int port, const char* source) {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    const sockaddr_in from = loopback(source, 0);
    const sockaddr_in to = loopback("127.0.0.1", port);
    // Binding before connect makes the service see `source` as the peer address; any failure
    // leaves socket_ at -1, so isOpen() is false.
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(socket_);
        socket_ = -1;
        return;
    }
    // The socket becomes non-blocking only after connect, so the connect itself still waits.
    fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
}

RawConnection::~RawConnection() {
    if (socket_ >= 0)
        ::close(socket_);
}

bool RawConnection::trickle(std::string_view bytes) {
    // MSG_NOSIGNAL turns a write to a closed peer into -1 instead of SIGPIPE; a partial send still
    // counts as true.
    return isOpen() && ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) >= 0;
}

std::string RawConnection::exchange(std::string_view request, int timeoutMs) {
    std::string answer;
    if (!isOpen())
        return answer;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool peerClosed = false;
    while (!peerClosed && !isComplete(answer) && Clock::now() < deadline) {
        // POLLOUT is asked for only while request bytes remain; after a failed send the rest is
        // dropped, so the loop then only reads.
        pollfd wanted{socket_, short(POLLIN | (request.empty() ? 0 : POLLOUT)), 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // At least 1 ms, so a remaining time that rounds to 0 still polls; a time-out or error
        // just re-checks the loop condition.
        if (::poll(&wanted, 1, int(std::max<long>(left.count(), 1))) <= 0)
            continue;
        if (wanted.revents & POLLOUT) {
            const ssize_t sent = ::send(socket_, request.data(), request.size(), MSG_NOSIGNAL);
            // The service may close before taking all of an oversize request; its answer is read below.
            request.remove_prefix(sent > 0 ? std::size_t(sent) : request.size());
        }
        if (wanted.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[16384];
            const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
            if (got > 0)
                answer.append(buffer, std::size_t(got));
            else
                peerClosed = true;
        }
    }
    // A close by the peer returns whatever arrived, even a partial or empty answer; a time-out
    // without a whole answer returns empty.
    return isComplete(answer) || peerClosed ? answer : std::string();
}

int statusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12)
        return 0;
    // In "HTTP/1.1 200 OK" the code starts at offset 9, so atoi reads 200; 12 is the shortest line
    // holding a full code.
    return std::atoi(answer.c_str() + 9);
}

std::string bodyOf(const std::string& answer) {
    const std::size_t headEnd = answer.find("\r\n\r\n");
    // Chunked bodies are returned undecoded.
    return headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4);
}

std::string exchangeOnce(int port, std::string_view request, int timeoutMs, const char* source) {
    RawConnection connection(port, source);
    return connection.exchange(request, timeoutMs);
}

} // namespace qovane::testing
