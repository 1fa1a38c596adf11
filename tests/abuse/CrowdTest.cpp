/*
 * Sends many clients at once to the shared service. The cases are a crowd of simultaneous version
 * checks, a crowd of slow clients running alongside normal requests, and repeated wrong passwords.
 * Every answer is tallied through the service's count.
 */
#include "AbusedService.h"
#include "RawHttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace qovane::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(Crowd, FiveHundredConnectionsAtOnceAreAllAnswered) {
    EXPECT_EQ(AbusedService::instance().askAtOnce(500), 500);
}

// Clients that open a connection and send their request one byte a second, as a slow-read
// attack does, must not keep a normal client waiting.
TEST(Crowd, SlowClientsDoNotHoldUpANormalRequest) {
    constexpr int slowClients = 300;
    // Six bytes never complete the request line, so each slow connection stays open and unfinished
    // for the whole test.
    constexpr int bytesEach = 6;
    AbusedService& service = AbusedService::instance();
    const std::string slowRequest = AbusedService::versionCheck();
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < slowClients; ++i)
        slow.push_back(std::make_unique<RawConnection>(service.port()));
    std::thread trickler([&] {
        for (int byte = 0; byte < bytesEach; ++byte) {
            // sleep_until keeps the pace at one byte per second on each connection, however long
            // writing to all 300 takes.
            const auto next = Clock::now() + 1s;
            for (const auto& connection : slow)
                connection->trickle(std::string_view(slowRequest).substr(byte, 1));
            std::this_thread::sleep_until(next);
        }
    });
    // Ask while every slow client holds its connection, a little after the trickle has begun.
    std::this_thread::sleep_for(2s);
    for (int request = 0; request < 3; ++request) {
        const auto asked = Clock::now();
        // Each normal request may wait up to 5000 ms for an answer, but must get one within 1 s to
        // pass.
        const int status = statusOf(exchangeOnce(service.port(), AbusedService::versionCheck(), 5000));
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
        service.count(status, status == 200);
        EXPECT_EQ(status, 200);
        EXPECT_LT(waited, 1s) << "request " << request << " waited " << waited.count() << " ms";
    }
    trickler.join();
}

TEST(Crowd, RepeatedWrongPasswordsBrakeOnlyTheGuessingAddress) {
    AbusedService& service = AbusedService::instance();
    const auto signIn = [&](const char* name, const char* password, const char* source) {
        const std::string body = std::string("UserID=") + name + "&Upassword=" + password;
        const std::string answer =
            exchangeOnce(service.port(), AbusedService::post("usercheckqv61032.php", body), 10000, source);
        service.count(statusOf(answer), statusOf(answer) == 200);
        return bodyOf(answer);
    };
    for (int guess = 0; guess < 20; ++guess)
        EXPECT_EQ(signIn(AbusedService::accountName, "guess123", "127.0.0.1"), "error") << guess;
    // The right password from the guessing address is still refused, because that address and name
    // are braked.
    EXPECT_EQ(signIn(AbusedService::accountName, AbusedService::accountPassword, "127.0.0.1"), "error");
    // The same name from a different source address is not braked, and neither is a different name
    // from the guessing address.
    EXPECT_NE(signIn(AbusedService::accountName, AbusedService::accountPassword, "127.0.0.2"), "error");
    EXPECT_NE(signIn("other", "other123", "127.0.0.1"), "error");
}

} // namespace
} // namespace qovane::testing
