/*
 * Checks the two IPv6 routes that WinIpv6Blocker builds for one interface, and its test for
 * recognising such routes as its own. blockingRoutes is given a LUID and an interface index, and
 * each row it returns is checked field by field. isBlockingRoute is then asked about the rows as
 * built and about copies that each have one field altered.
 */
#include "adapters/windows/WinIpv6Blocker.h"
#include "tests/support/QtPrinters.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>

// The blocking routes as rows. Creating them would change this machine's routing (and wine has
// no CreateIpForwardEntry2), so no test writes them.

namespace qovane {
namespace {

// Sets the whole LUID through its 64-bit Value member, so the tests can build and compare
// interfaces by that one number.
NET_LUID luid(ULONG64 value) {
    NET_LUID result{};
    result.Value = value;
    return result;
}

// The interface that both tests build routes for and pass to isBlockingRoute.
const NET_LUID loopback = luid(0x18000001000000);

// The 16 raw bytes of the row's IPv6 destination prefix, so they can be compared with byte arrays
// built by hand.
QByteArray prefixBytes(const MIB_IPFORWARD_ROW2& row) {
    return QByteArray(reinterpret_cast<const char*>(&row.DestinationPrefix.Prefix.Ipv6.sin6_addr), 16);
}

TEST(WinIpv6BlockerNetworkTest, TwoHalvesOfTheAddressSpaceOnTheLoopbackInterface) {
    // With prefix length 1, the all-zero prefix covers every address whose first bit is 0, and the
    // first byte 0x80 covers every address whose first bit is 1. Together the two rows span all of
    // IPv6, lower half first.
    const auto routes = WinIpv6Blocker::blockingRoutes(loopback, 1);
    const QByteArray lowerHalf(16, '\0');
    const QByteArray upperHalf = QByteArray(1, '\x80') + QByteArray(15, '\0');
    EXPECT_EQ(prefixBytes(routes[0]), lowerHalf);
    EXPECT_EQ(prefixBytes(routes[1]), upperHalf);
    for (const MIB_IPFORWARD_ROW2& row : routes) {
        EXPECT_EQ(row.DestinationPrefix.Prefix.si_family, AF_INET6);
        EXPECT_EQ(row.DestinationPrefix.PrefixLength, 1);
        EXPECT_EQ(row.InterfaceLuid.Value, loopback.Value);
        EXPECT_EQ(row.InterfaceIndex, 1u);
        // On-link on the loopback interface: no gateway to hand the traffic to.
        EXPECT_EQ(row.NextHop.si_family, AF_INET6);
        // The next hop is the all-zero address.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&row.NextHop.Ipv6.sin6_addr), 16), lowerHalf);
        EXPECT_EQ(row.Protocol, RouteProtocolNetMgmt);
        EXPECT_EQ(row.ValidLifetime, 0xFFFFFFFFu);
        EXPECT_EQ(row.PreferredLifetime, 0xFFFFFFFFu);
        EXPECT_TRUE(WinIpv6Blocker::isBlockingRoute(row, loopback));
    }
}

// Only the unaltered row and the one with InterfaceIndex zeroed still count, so matching goes by
// LUID and not by index. It also requires IPv6, a prefix length of exactly 1 and prefix bytes that
// exactly match one of the halves.
TEST(WinIpv6BlockerNetworkTest, OnlyRoutesOfExactlyThatShapeCountAsTheBlockersOwn) {
    const MIB_IPFORWARD_ROW2 upper = WinIpv6Blocker::blockingRoutes(loopback, 1)[1];
    struct Case {
        const char* name;
        void (*change)(MIB_IPFORWARD_ROW2&);
        bool ours;
    };
    const Case cases[] = {
        {"as made", [](MIB_IPFORWARD_ROW2&) {}, true},
        {"interface index left out, as tables may give it", [](MIB_IPFORWARD_ROW2& r) { r.InterfaceIndex = 0; }, true},
        {"another interface", [](MIB_IPFORWARD_ROW2& r) { r.InterfaceLuid = luid(0x6000002000000); }, false},
        {"default route", [](MIB_IPFORWARD_ROW2& r) { r.DestinationPrefix.PrefixLength = 0; }, false},
        {"quarter of the space", [](MIB_IPFORWARD_ROW2& r) { r.DestinationPrefix.PrefixLength = 2; }, false},
        {"other half-looking prefix",
         [](MIB_IPFORWARD_ROW2& r) { r.DestinationPrefix.Prefix.Ipv6.sin6_addr.s6_addr[0] = 0x40; }, false},
        {"host bits set", [](MIB_IPFORWARD_ROW2& r) { r.DestinationPrefix.Prefix.Ipv6.sin6_addr.s6_addr[15] = 1; },
         false},
        {"IPv4 row", [](MIB_IPFORWARD_ROW2& r) { r.DestinationPrefix.Prefix.si_family = AF_INET; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters a fresh copy of the upper row, so no change carries over to the next
        // case.
        MIB_IPFORWARD_ROW2 row = upper;
        c.change(row);
        EXPECT_EQ(WinIpv6Blocker::isBlockingRoute(row, loopback), c.ours);
    }
}

} // namespace
} // namespace qovane
