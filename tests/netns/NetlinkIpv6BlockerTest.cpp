#include "adapters/linux/NetlinkIpv6Blocker.h"
#include "NetworkNamespace.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Where the kernel would send a packet to the address: the start of `ip -6 route get`'s answer.
QString routeFor(const NetworkNamespace& net, const char* address) {
    return net.ipOutput(
        {QStringLiteral("-6"), QStringLiteral("route"), QStringLiteral("get"), QString::fromLatin1(address)});
}

// IPv6 on the LAN with a default route to the internet: the block stops what would leave
// through the gateway, keeps the link's own prefix, and goes without a trace.
TEST(NetlinkIpv6Blocker, BlocksWhatLeavesTheLinksAndGivesItBack) {
    NetworkNamespace::run([](NetworkNamespace& net) {
        ASSERT_TRUE(net.isolated());
        ASSERT_TRUE(net.ip({"-6", "addr", "add", "2001:db8:1::2/64", "dev", "lan0", "nodad"}));
        ASSERT_TRUE(net.ip({"-6", "route", "add", "default", "via", "2001:db8:1::1", "dev", "lan0"}));
        const QString routesBefore = net.ipOutput({"-6", "route", "show", "table", "main"});
        ASSERT_TRUE(routeFor(net, "2001:db8:3::80").contains(QLatin1String("via 2001:db8:1::1")));

        NetlinkIpv6Blocker blocker;
        EXPECT_FALSE(blocker.blocked());
        ASSERT_TRUE(blocker.block());
        EXPECT_TRUE(blocker.blocked());
        EXPECT_TRUE(blocker.block()) << "a second block is harmless";
        for (const char* far : {"2001:db8:3::80", "2606:4700::1111", "::ffff:1.2.3.4", "fd00::1"})
            EXPECT_EQ(routeFor(net, far), QString()) << far << " still routed";
        EXPECT_TRUE(routeFor(net, "2001:db8:1::7").contains(QLatin1String("dev lan0"))) << "the link's own prefix";
        EXPECT_TRUE(net.ipOutput({"-6", "route", "get", "fe80::1", "oif", "lan0"}).contains(QLatin1String("dev lan0")))
            << "link-local";

        ASSERT_TRUE(blocker.unblock());
        EXPECT_FALSE(blocker.blocked());
        EXPECT_TRUE(blocker.unblock()) << "nothing left to unblock is no failure";
        EXPECT_EQ(net.ipOutput({"-6", "route", "show", "table", "main"}), routesBefore);
    });
}

// Someone else's unreachable route on the same prefix is not the client's to take away.
TEST(NetlinkIpv6Blocker, LeavesOtherUnreachableRoutesAlone) {
    NetworkNamespace::run([](NetworkNamespace& net) {
        ASSERT_TRUE(net.isolated());
        ASSERT_TRUE(net.ip({"-6", "route", "add", "unreachable", "::/1", "metric", "5"}));
        NetlinkIpv6Blocker blocker;
        EXPECT_FALSE(blocker.blocked());
        ASSERT_TRUE(blocker.block());
        ASSERT_TRUE(blocker.unblock());
        EXPECT_TRUE(net.ipOutput({"-6", "route", "show", "table", "main"}).contains(QLatin1String("unreachable ::/1")));
    });
}

} // namespace
} // namespace qovane
