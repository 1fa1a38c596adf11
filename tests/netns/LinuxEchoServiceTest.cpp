#include "adapters/linux/LinuxEchoService.h"
#include "tests/netns/NetworkNamespace.h"
#include "tests/netns/TunEchoResponder.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <algorithm>
#include <latch>
#include <memory>
#include <ostream>
#include <string_view>
#include <thread>
#include <vector>

namespace qovane {

// For test names and failure messages (outside the unnamed namespace, where GoogleTest finds it).
void PrintTo(LinuxEchoService::SocketKind kind, std::ostream* out) {
    using Kind = LinuxEchoService::SocketKind;
    *out << (kind == Kind::Datagram ? "datagram" : kind == Kind::Raw ? "raw" : "automatic");
}

namespace {

using namespace std::chrono_literals;
using Kind = LinuxEchoService::SocketKind;

const char* const farDevice = "far0";

// Datagram ping sockets are open to the groups net.ipv4.ping_group_range names; the setting
// belongs to the network namespace, so a test may change it in its own.
bool admitPingSockets(bool admit) {
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
    return range.open(QIODevice::WriteOnly) && range.write(admit ? "0 2147483647\n" : "1 0\n") > 0;
}

int defaultTtl() {
    QFile setting(QStringLiteral("/proc/sys/net/ipv4/ip_default_ttl"));
    return setting.open(QIODevice::ReadOnly) ? setting.readAll().trimmed().toInt() : -1;
}

// A far network, 203.0.113.0/24 behind the TUN device, whose hosts answer as the test says;
// nothing (the test skipped) where TUN devices cannot be made.
std::unique_ptr<TunEchoResponder> farNetwork(NetworkNamespace& net) {
    std::unique_ptr<TunEchoResponder> responder;
    try {
        responder = std::make_unique<TunEchoResponder>(farDevice);
    } catch (const std::runtime_error& error) {
        [&] {
            GTEST_SKIP() << "needs TUN devices: " << error.what();
        }();
        return nullptr;
    }
    EXPECT_TRUE(net.ip({"addr", "add", "203.0.113.1/24", "dev", farDevice}));
    EXPECT_TRUE(net.ip({"link", "set", farDevice, "up"}));
    return responder;
}

// Runs the body in a namespace of its own, with this socket kind admitted and the far network
// up; the body is not run where TUN devices cannot be made (the test is skipped).
void inFarNetwork(Kind kind, const std::function<void(TunEchoResponder* far)>& body) {
    NetworkNamespace::run([&](NetworkNamespace& net) {
        ASSERT_TRUE(net.isolated());
        ASSERT_TRUE(admitPingSockets(kind == Kind::Datagram));
        if (const auto far = farNetwork(net))
            body(far.get());
    });
}

TEST(LinuxEchoServiceTest, LoopbackAnswers) {
    LinuxEchoService service;
    if (!service.echo(QStringLiteral("127.0.0.1"), 56, 64, 1000) && geteuid() != 0)
        GTEST_SKIP() << "needs root for raw ICMP sockets, or a net.ipv4.ping_group_range that admits this group";
    struct Case {
        const char* host;
        bool answered;
    };
    const Case cases[] = {{"127.0.0.1", true}, {"localhost", true}, {"", false}, {"127.0.0.1.5", false}};
    for (const Case& c : cases) {
        const std::optional<int> rtt = service.echo(QString::fromLatin1(c.host), 56, 64, 1000);
        EXPECT_EQ(rtt.has_value(), c.answered) << c.host;
        if (rtt) {
            EXPECT_TRUE(*rtt >= 0 && *rtt < 1000) << c.host << ": " << *rtt;
        }
    }
}

// Each case runs once over datagram ping sockets and once over raw sockets.
class EchoInNamespaceTest : public ::testing::TestWithParam<Kind> {};

// A round trip can take longer than its host's delay by however long a busy machine keeps the
// responder or the asking thread waiting, but never less: every reply is checked against the
// least it must take. Lateness only adds, so the best of a few tries shows the fast host's own
// time, which must clearly beat the slow host's delay.
TEST_P(EchoInNamespaceTest, RepliesTakeTheirHostsTime) {
    const Kind kind = GetParam();
    inFarNetwork(kind, [kind](TunEchoResponder* far) {
        constexpr int slowMs = 100;
        constexpr int timeoutMs = 1000;
        constexpr int tries = 3;
        far->answer(QStringLiteral("203.0.113.10"), std::chrono::milliseconds(slowMs));
        far->answer(QStringLiteral("203.0.113.11"), 1ms);
        struct Case {
            const char* host;
            std::optional<int> leastMs; // nothing: no reply
        };
        const Case cases[] = {
            {"192.0.2.1", 0},   // the gateway namespace's own kernel
            {"203.0.113.1", 0}, // our end of the far network
            {"203.0.113.10", slowMs},
            {"203.0.113.11", 1},
            {"203.0.113.12", std::nullopt}, // routed to the far network, never answered
        };
        LinuxEchoService service(kind);
        std::optional<int> fastestOfTheFastHost;
        for (const Case& c : cases) {
            // A silent host is asked once: each try waits out the whole time-out.
            for (int attempt = 0; attempt < (c.leastMs ? tries : 1); ++attempt) {
                const std::optional<int> rtt = service.echo(QString::fromLatin1(c.host), 56, 64, timeoutMs);
                ASSERT_EQ(rtt.has_value(), c.leastMs.has_value()) << c.host;
                if (!rtt)
                    continue;
                EXPECT_GE(*rtt, *c.leastMs) << c.host;
                EXPECT_LE(*rtt, timeoutMs) << c.host;
                if (c.host == std::string_view("203.0.113.11"))
                    fastestOfTheFastHost = std::min(*rtt, fastestOfTheFastHost.value_or(*rtt));
            }
        }
        // A measurement that waited on something besides its own host's reply (a fixed poll
        // interval, say) would bring the fast host up to the slow one.
        ASSERT_TRUE(fastestOfTheFastHost);
        EXPECT_LT(*fastestOfTheFastHost, slowMs) << "the 1 ms host measured " << *fastestOfTheFastHost << " at best";
    });
}

TEST_P(EchoInNamespaceTest, RequestsCarryThePayloadAndTimeToLive) {
    const Kind kind = GetParam();
    inFarNetwork(kind, [kind](TunEchoResponder* far) {
        far->answer(QStringLiteral("203.0.113.20"), 0ms);
        struct Case {
            int payload;
            int ttl;
            int sentTtl;
        };
        const Case cases[] = {{56, 64, 64}, {32, 0, defaultTtl()}, {0, 7, 7}, {1400, 255, 255}};
        LinuxEchoService service(kind);
        for (const Case& c : cases) {
            EXPECT_TRUE(service.echo(QStringLiteral("203.0.113.20"), c.payload, c.ttl, 1000)) << c.payload;
            const auto request = far->lastRequest(QStringLiteral("203.0.113.20"));
            ASSERT_TRUE(request) << c.payload;
            EXPECT_EQ(request->payloadBytes, c.payload);
            EXPECT_EQ(request->ttl, c.sentTtl) << c.payload;
        }
    });
}

// Sixteen hosts whose delays lie 30 ms apart and four that never answer, asked all at once,
// the last answering host by two threads. A request that took a faster host's reply would come
// back before its own host's delay, one to a silent host would come back at all; how late a
// busy machine lets the replies arrive proves nothing, so the replies have no upper window.
// Asked one at a time, the silent hosts' time-outs alone would take twice as long as the whole
// batch is allowed.
TEST_P(EchoInNamespaceTest, ConcurrentRequestsEachGetTheirOwnReply) {
    const Kind kind = GetParam();
    inFarNetwork(kind, [kind](TunEchoResponder* far) {
        constexpr int answering = 16;
        constexpr int silent = 4;
        constexpr int timeoutMs = 2000;
        const auto hostAddress = [](int i) {
            return QStringLiteral("203.0.113.%1").arg(100 + i);
        };
        const auto delayOf = [](int i) {
            return 30 * (i + 1);
        };
        for (int i = 0; i < answering; ++i)
            far->answer(hostAddress(i), std::chrono::milliseconds(delayOf(i)));
        // Threads 0..15 ask the answering hosts, 16 asks the last of them again, the rest ask
        // the silent hosts after them.
        constexpr int threadCount = answering + 1 + silent;
        const auto hostOf = [](int t) {
            return t < answering ? t : t == answering ? answering - 1 : t - 1;
        };
        LinuxEchoService service(kind);
        std::vector<std::optional<int>> rtts(threadCount);
        std::latch ready(threadCount + 1);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                ready.arrive_and_wait();
                rtts[std::size_t(t)] = service.echo(hostAddress(hostOf(t)), 56, 64, timeoutMs);
            });
        }
        QElapsedTimer batch;
        batch.start();
        ready.arrive_and_wait();
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_LT(batch.elapsed(), 2 * timeoutMs);

        for (int t = 0; t < threadCount; ++t) {
            const int host = hostOf(t);
            if (host >= answering) {
                EXPECT_FALSE(rtts[std::size_t(t)])
                    << "thread " << t << " asked a silent host and measured " << rtts[std::size_t(t)].value_or(-1);
                continue;
            }
            ASSERT_TRUE(rtts[std::size_t(t)]) << "thread " << t;
            EXPECT_GE(*rtts[std::size_t(t)], delayOf(host))
                << "thread " << t << " asked a host answering in " << delayOf(host) << " ms";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Sockets, EchoInNamespaceTest, ::testing::Values(Kind::Datagram, Kind::Raw),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::Datagram ? "Datagram" : "Raw";
                         });

TEST(EchoSocketChoiceTest, AutomaticFallsBackToRawWhereDatagramSocketsAreClosed) {
    NetworkNamespace::run([](NetworkNamespace& net) {
        ASSERT_TRUE(net.isolated());
        struct Case {
            bool admitted;
            Kind kind;
            bool answered;
        };
        const Case cases[] = {
            {false, Kind::Datagram, false},
            {false, Kind::Automatic, true},
            {true, Kind::Datagram, true},
            {true, Kind::Automatic, true},
        };
        for (const Case& c : cases) {
            ASSERT_TRUE(admitPingSockets(c.admitted));
            LinuxEchoService service(c.kind);
            EXPECT_EQ(service.echo(QString::fromLatin1(NetworkNamespace::lanGateway), 56, 64, 1000).has_value(),
                      c.answered)
                << "admitted " << c.admitted << ", " << ::testing::PrintToString(c.kind);
        }
    });
}

} // namespace
} // namespace qovane
