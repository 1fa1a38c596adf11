/*
 * Tests IcmpEchoService. roundTrip is the pure decision that turns the IcmpSendEcho results into a
 * latency or nothing. replyBufferSize gives the size of the reply buffer. echo sends a real
 * request to a host with a given payload size, time to live and timeout. The pure parts are
 * checked against tables; echo is checked against bad arguments, the loopback address, a request
 * that cannot reach its target, and eight concurrent threads sharing one instance.
 */
#include "adapters/windows/IcmpEchoService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qovane {
namespace {

// Builds a reply record as IcmpSendEcho leaves it. inet_addr gives the network byte order that the
// Address field and the target both use.
ICMP_ECHO_REPLY reply(const char* from, ULONG status, ULONG roundTrip) {
    ICMP_ECHO_REPLY result{};
    result.Address = inet_addr(from);
    result.Status = status;
    result.RoundTripTime = roundTrip;
    return result;
}

// Per the table, a latency is returned only when at least one reply is counted, its status is
// IP_SUCCESS, it comes from the target, and RoundTripTime does not exceed timeoutMs. For example,
// 1000 against 1000 passes, while 1001 is refused.
TEST(IcmpEchoServiceTest, OnlyAnEchoReplyFromTheTargetWithinTheTimeoutCounts) {
    const IPAddr target = inet_addr("192.0.2.7");
    struct Case {
        const char* name;
        DWORD replies;
        ICMP_ECHO_REPLY reply;
        int timeoutMs;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"reply", 1, reply("192.0.2.7", IP_SUCCESS, 23), 1000, 23},
        {"reply under a millisecond", 1, reply("192.0.2.7", IP_SUCCESS, 0), 1000, 0},
        {"reply right at the timeout", 1, reply("192.0.2.7", IP_SUCCESS, 1000), 1000, 1000},
        {"no reply counted", 0, reply("192.0.2.7", IP_SUCCESS, 23), 1000, std::nullopt},
        {"timed out", 0, reply("0.0.0.0", IP_REQ_TIMED_OUT, 0), 1000, std::nullopt},
        {"router says unreachable", 1, reply("192.0.2.1", IP_DEST_HOST_UNREACHABLE, 3), 1000, std::nullopt},
        {"router says time exceeded", 1, reply("192.0.2.1", IP_TTL_EXPIRED_TRANSIT, 3), 1000, std::nullopt},
        {"success from another host", 1, reply("192.0.2.8", IP_SUCCESS, 23), 1000, std::nullopt},
        {"later than the timeout", 1, reply("192.0.2.7", IP_SUCCESS, 1001), 1000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IcmpEchoService::roundTrip(c.replies, c.reply, target, c.timeoutMs), c.expected);
    }
}

TEST(IcmpEchoServiceTest, ReplyBufferHoldsTheReplyThePayloadAndAnErrorMessage) {
    for (const std::size_t payload :
         {std::size_t(0), std::size_t(32), std::size_t(IcmpEchoService::maximalPayloadBytes)})
        EXPECT_GE(IcmpEchoService::replyBufferSize(payload), sizeof(ICMP_ECHO_REPLY) + payload + 8) << payload;
}

TEST(IcmpEchoServiceTest, RequestsThatCannotBeSentAnswerNothing) {
    IcmpEchoService echo;
    // An empty host, a zero timeout and a negative timeout each give nullopt.
    EXPECT_EQ(echo.echo(QString(), 32, 0, 1000), std::nullopt);
    EXPECT_EQ(echo.echo(QStringLiteral("127.0.0.1"), 32, 0, 0), std::nullopt);
    EXPECT_EQ(echo.echo(QStringLiteral("127.0.0.1"), 32, 0, -5), std::nullopt);
}

// The machine's own loopback answers on Windows, and wine passes the request to the host's.
TEST(IcmpEchoServiceTest, LoopbackAnswersWithTheParametersTheLatencyTestsUse) {
    IcmpEchoService echo;
    struct Case {
        int payload;
        int ttl;
        int timeoutMs;
    };
    // Each case runs by value on the same instance. These are the payload, TTL and timeout
    // combinations the latency tests use.
    for (const Case c : {Case{32, 0, 1000}, Case{56, 64, 4000}, Case{0, 1, 1000}, Case{1472, 0, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.payload << " bytes, ttl " << c.ttl);
        const std::optional<int> roundTrip = echo.echo(QStringLiteral("127.0.0.1"), c.payload, c.ttl, c.timeoutMs);
        ASSERT_TRUE(roundTrip.has_value());
        EXPECT_GE(*roundTrip, 0);
        // The answer must lie between 0 and the timeout, which is the same range roundTrip
        // accepts.
        EXPECT_LE(*roundTrip, c.timeoutMs);
    }
}

// With a time to live of 1 the request dies at the first router; what comes back (a time
// exceeded message, or nothing) is no echo reply. 198.51.100.1 is a documentation address that
// no host answers.
TEST(IcmpEchoServiceTest, RequestThatDiesOnTheWayAnswersNothing) {
    // The 500 ms timeout bounds how long this test waits for an answer that never comes.
    EXPECT_EQ(IcmpEchoService().echo(QStringLiteral("198.51.100.1"), 32, 1, 500), std::nullopt);
}

// All eight threads share one instance. The counter is atomic because the threads increment it
// concurrently.
TEST(IcmpEchoServiceTest, ConcurrentRequestsEachGetTheirAnswer) {
    IcmpEchoService echo;
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (echo.echo(QStringLiteral("127.0.0.1"), 56, 64, 4000))
                ++answered;
        });
    for (std::thread& thread : threads)
        thread.join();
    // Every thread must get an answer of its own; a lost or crossed reply would lower the count.
    EXPECT_EQ(answered.load(), 8);
}

} // namespace
} // namespace qovane
