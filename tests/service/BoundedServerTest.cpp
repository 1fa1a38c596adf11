/*
 * Runs a BoundedServer on a loopback port and sends it raw HTTP bytes to check which requests it
 * answers and which it refuses. The server's clock is injected, so time running out is simulated
 * without waiting. A GET or POST on /x answers "ok", and the payload limit is set to 64 KiB. The
 * checks cover overlong, oversized and late requests, and a kept-alive connection carrying several
 * full-sized requests.
 */
#include "server/BoundedServer.h"
#include "tests/abuse/RawHttp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace qovane::service {
namespace {

using namespace std::chrono_literals;
using qovane::testing::RawConnection;
using qovane::testing::statusOf;

// A body of exactly this many bytes must still be accepted.
constexpr std::size_t payloadLimit = 64 * 1024;

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A bounded server answering "ok" on /x on a free port, whose clock moves on by `step` each
// time it is read: a step longer than the request time makes every request late.
class ServerOnLoopback {
public:
    explicit ServerOnLoopback(std::chrono::seconds step)
        : step_(step), server_([this] { return std::chrono::steady_clock::time_point() + step_ * reads_++; }) {
        const auto answer = [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "text/plain");
        };
        server_.Get("/x", answer);
        server_.Post("/x", answer);
        server_.set_payload_max_length(payloadLimit);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waiting until the server runs keeps the first connection from racing its start.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    // stop makes listen_after_bind return, so join does not block.
    ~ServerOnLoopback() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    const std::chrono::seconds step_;
    std::atomic<long> reads_{0};
    BoundedServer server_;
    int port_ = 0;
    std::thread thread_;
};

// Builds a POST whose Content-Length matches its body of 'p' bytes exactly.
std::string post(std::size_t bodyBytes) {
    return "POST /x HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(bodyBytes) + "\r\n\r\n" +
           std::string(bodyBytes, 'p');
}

TEST(BoundedServer, ARequestIsAnsweredWithinItsBudgetAndRefusedPastIt) {
    // The request line and the header line are each 200 KiB with no end. The 5000 headers of about
    // 107 bytes run past half a megabyte. The 40 chunks of 0x1000 bytes make 163,840 body bytes,
    // well over the 65,536 limit.
    struct Case {
        const char* name;
        std::chrono::seconds clockStep;
        std::string request;
        int expected;
    } const cases[] = {
        {"a request in time", 1s, "GET /x HTTP/1.1\r\n\r\n", 200},
        {"a request past its time", 31s, "GET /x HTTP/1.1\r\n\r\n", 408},
        {"a body at the payload limit", 0s, post(payloadLimit), 200},
        {"an endless request line", 0s, "GET /" + std::string(200 * 1024, 'a'), 431},
        {"an endless header line", 0s, "GET /x HTTP/1.1\r\nX-A: " + std::string(200 * 1024, 'b'), 400},
        {"endless headers", 0s, "GET /x HTTP/1.1\r\n" + repeated("X-B: " + std::string(100, 'c') + "\r\n", 5000), 400},
        {"a chunked body past the limit", 0s,
         "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
             repeated("1000\r\n" + std::string(0x1000, 'd') + "\r\n", 40),
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case restarts the clock's read count and keeps one refused request
        // from affecting the next.
        ServerOnLoopback server(c.clockStep);
        RawConnection connection(server.port());
        EXPECT_EQ(statusOf(connection.exchange(c.request, 10000)), c.expected);
    }
}

// The budget is per request: a kept-alive connection may carry several full-sized ones.
TEST(BoundedServer, EachRequestOnAConnectionHasABudgetOfItsOwn) {
    // A zero step never moves the clock, so only the size limits apply. Three bodies at the full
    // limit on one connection must each get 200.
    ServerOnLoopback server(0s);
    RawConnection connection(server.port());
    for (int request = 0; request < 3; ++request)
        EXPECT_EQ(statusOf(connection.exchange(post(payloadLimit), 10000)), 200) << request;
}

} // namespace
} // namespace qovane::service
