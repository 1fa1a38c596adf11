#pragma once

#include <string>
#include <string_view>

namespace qovane::testing {

// A TCP connection to a loopback port that sends bytes exactly as the test writes them, so a
// request can be as broken, large or slow as an attacker would make it.
class RawConnection {
public:
    // `source` picks the client's address (any 127.x.y.z reaches the loopback service).
    explicit RawConnection(int port, const char* source = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool isOpen() const { return socket_ >= 0; }
    // Sends what it can without waiting; false once the service has closed the connection.
    bool trickle(std::string_view bytes);
    // Sends `request` while reading, so a service that answers before the whole request is in
    // (a refused oversize body) is heard; then reads one whole answer. Empty when none came
    // within `timeoutMs`.
    std::string exchange(std::string_view request, int timeoutMs);

private:
    int socket_ = -1;
};

// The status code of an answer's first line; 0 when it is not an HTTP answer.
int statusOf(const std::string& answer);
// The body of a whole answer.
std::string bodyOf(const std::string& answer);

// One request on a connection of its own.
std::string exchangeOnce(int port, std::string_view request, int timeoutMs = 10000, const char* source = "127.0.0.1");

} // namespace qovane::testing
