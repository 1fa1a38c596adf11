#include "platform/linux/LinuxEchoService.h"
#include "tests/netns/NetworkNamespace.h"
#include "tests/netns/TunEchoResponder.h"
#include "tests/support/QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <latch>
#include <map>
#include <memory>
#include <ostream>
#include <string>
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
// responder or the asking thread waiting, but never less: each reply is checked against the
// least it must take, and the fast host against the slow one, which it must clearly beat.
TEST_P(EchoInNamespaceTest, RepliesTakeTheirHostsTime) {
    const Kind kind = GetParam();
    inFarNetwork(kind, [kind](TunEchoResponder* far) {
        constexpr int slowMs = 100;
        constexpr int timeoutMs = 2000;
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
        std::map<std::string, int> measured;
        for (const Case& c : cases) {
            const std::optional<int> rtt = service.echo(QString::fromLatin1(c.host), 56, 64, timeoutMs);
            ASSERT_EQ(rtt.has_value(), c.leastMs.has_value()) << c.host;
            if (rtt) {
                EXPECT_GE(*rtt, *c.leastMs) << c.host;
                EXPECT_LE(*rtt, timeoutMs) << c.host;
                measured[c.host] = *rtt;
            }
        }
        // A measurement that waited on something besides its own host (a fixed poll interval,
        // another host's reply) would bring the fast host up to the slow one.
        const int fast = measured["203.0.113.11"];
        EXPECT_LT(fast, slowMs) << "the 1 ms host measured " << fast;
        EXPECT_LT(fast, measured["203.0.113.10"]);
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

// Sixteen hosts whose delays lie 100 ms apart, asked all at once: a request that took another
// host's reply, or that waited for another request to end, would come back a whole step or more
// off its own host's delay. Less than a step late is only a busy machine's lateness.
TEST_P(EchoInNamespaceTest, ConcurrentRequestsEachGetTheirOwnReply) {
    const Kind kind = GetParam();
    inFarNetwork(kind, [kind](TunEchoResponder* far) {
        constexpr int hosts = 16;
        const auto hostAddress = [](int i) {
            return QStringLiteral("203.0.113.%1").arg(100 + i);
        };
        constexpr int stepMs = 100;
        const auto delayOf = [](int i) {
            return stepMs * (i + 1);
        };
        for (int i = 0; i < hosts; ++i)
            far->answer(hostAddress(i), std::chrono::milliseconds(delayOf(i)));
        // The last host is asked twice, by two threads at once.
        LinuxEchoService service(kind);
        std::vector<std::optional<int>> rtts(hosts + 1);
        std::latch ready(hosts + 1);
        std::vector<std::thread> threads;
        for (int t = 0; t <= hosts; ++t) {
            threads.emplace_back([&, t] {
                ready.arrive_and_wait();
                rtts[std::size_t(t)] = service.echo(hostAddress(std::min(t, hosts - 1)), 56, 64, 5000);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t <= hosts; ++t) {
            const int delay = delayOf(std::min(t, hosts - 1));
            ASSERT_TRUE(rtts[std::size_t(t)]) << "thread " << t;
            EXPECT_TRUE(*rtts[std::size_t(t)] >= delay && *rtts[std::size_t(t)] < delay + stepMs)
                << "thread " << t << " asked a host answering in " << delay << " ms and measured "
                << *rtts[std::size_t(t)];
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
