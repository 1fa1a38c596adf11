/*
 * Tests TunnelRoutes against an emulated route table with a LAN and one ppp0 adapter. linkUp on a
 * known interface sends outside traffic into the tunnel, keeps a /32 route to the line server on
 * the LAN gateway, records it in a NetworkJournal and holds IPv6 blocked through Ipv6Guard.
 * linkDown is expected to restore the table exactly and empty the journal. Further cases cover a
 * lockout that already holds the server route and has removed the default route, an unknown
 * interface, crash recovery from the journal file, and routeTowards' rules for choosing a row.
 */
#include "engine/network/TunnelRoutes.h"
#include "adapters/emulated/EmulatedDnsConfig.h"
#include "adapters/emulated/EmulatedIpv6Blocker.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "core/ports/RouteAddress.h"
#include "engine/network/Ipv6Guard.h"
#include "engine/network/NetworkJournal.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Converts dotted text through routeValueFromText, so the values compare directly with the rows
// the table holds.
quint32 ip(const char* dotted) {
    return routeValueFromText(QString::fromLatin1(dotted));
}

ForwardRow hostRoute(const char* destination, const char* gateway, quint32 index) {
    ForwardRow row;
    row.destination = ip(destination);
    row.mask = ip("255.255.255.255");
    row.nextHop = ip(gateway);
    row.interfaceIndex = index;
    return row;
}

// A machine on the LAN 192.0.2.0/24 behind 192.0.2.1, with a ppp interface that a tunnel to
// the line server 198.51.100.10 has just brought up.
class TunnelRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // ppp0 with index 9 is the only tunnel adapter. linkUp is given its name, and an unknown
        // name (ppp7) must be refused.
        table_.addAdapter({QStringLiteral("ppp0"), tunnelIndex, QString(), QStringLiteral("10.20.0.100"), {}});
    }

    // Filters on destination only, whatever the mask, so a duplicate host route to the same
    // address would be counted.
    std::vector<ForwardRow> rowsTo(quint32 destination) const {
        std::vector<ForwardRow> found;
        for (const ForwardRow& row : table_.rows())
            if (row.destination == destination)
                found.push_back(row);
        return found;
    }

    static constexpr quint32 tunnelIndex = 9;
    QTemporaryDir dir_;
    EmulatedRouteTable table_ = EmulatedRouteTable::fromScenario(QString());
    // The journal's path comes from dir_, so dir_ must be declared first. ipv6_ and routes_ are
    // given &journal_, so they are declared after it.
    NetworkJournal journal_{dir_.filePath(QStringLiteral("network.journal"))};
    EmulatedIpv6Blocker ipv6Blocker_;
    Ipv6Guard ipv6_{ipv6Blocker_, &journal_};
    TunnelRoutes routes_{table_, &journal_, &ipv6_};
};

TEST_F(TunnelRoutesTest, EverythingGoesThroughTheTunnelButTheServerItself) {
    const std::vector<ForwardRow> before = table_.rows();
    ASSERT_TRUE(routes_.linkUp(QStringLiteral("ppp0"), QStringLiteral("198.51.100.10")));

    // routeTowards returns the row a packet to that address would take. The server must still
    // leave by the LAN gateway, or the tunnel's own packets would be sent into the tunnel.
    const auto toServer = routeTowards(table_.rows(), ip("198.51.100.10"));
    ASSERT_TRUE(toServer);
    EXPECT_EQ(toServer->nextHop, ip("192.0.2.1"));
    EXPECT_EQ(toServer->interfaceIndex, EmulatedRouteTable::lanIndex);
    // These outside addresses go to the tunnel even though the default row is still present
    // (checked below), so the tunnel's rows must win over the /0 row in routeTowards' order.
    for (const char* elsewhere : {"203.0.113.80", "8.8.8.8", "200.1.2.3", "1.1.1.1"}) {
        const auto path = routeTowards(table_.rows(), ip(elsewhere));
        ASSERT_TRUE(path) << elsewhere;
        EXPECT_EQ(path->interfaceIndex, tunnelIndex) << elsewhere;
    }
    // The LAN stays on the LAN, and the machine's own default route is untouched.
    EXPECT_EQ(routeTowards(table_.rows(), ip("192.0.2.77"))->interfaceIndex, EmulatedRouteTable::lanIndex);
    const auto defaults = std::count_if(table_.rows().begin(), table_.rows().end(),
                                        [](const ForwardRow& row) { return row.destination == 0 && row.mask == 0; });
    EXPECT_EQ(defaults, 1);
    EXPECT_TRUE(journal_.holdsRoute(NetworkJournal::RouteChange::added, hostRoute("198.51.100.10", "192.0.2.1", 2)));
    // The tunnel carries no IPv6, so none may leave beside it.
    EXPECT_TRUE(ipv6Blocker_.blocked());

    routes_.linkDown(QStringLiteral("ppp0"));
    // The table equals its snapshot, and the journal is empty, so each recorded change was removed
    // from the journal as it was undone.
    EXPECT_EQ(table_.rows(), before);
    EXPECT_FALSE(ipv6Blocker_.blocked());
    EXPECT_TRUE(journal_.isEmpty());
}

// With the lockout engaged the default route is gone and the lockout's host route to the line
// already keeps the server off the tunnel.
TEST_F(TunnelRoutesTest, LockoutsHostRouteToTheServerIsKept) {
    // Removing the default route and adding the server's LAN host route sets up the state this
    // test takes for an engaged lockout.
    table_.removeRows([](const ForwardRow& row) { return row.destination == 0 && row.mask == 0; });
    ForwardRow lockoutRoute = hostRoute("198.51.100.10", "192.0.2.1", EmulatedRouteTable::lanIndex);
    table_.addRow(lockoutRoute);
    ASSERT_TRUE(routes_.linkUp(QStringLiteral("ppp0"), QStringLiteral("198.51.100.10")));
    // Still exactly one row to the server, so linkUp did not add a second copy of a host route
    // that was already there.
    EXPECT_EQ(rowsTo(ip("198.51.100.10")).size(), 1u);
    EXPECT_EQ(routeTowards(table_.rows(), ip("203.0.113.80"))->interfaceIndex, tunnelIndex);

    // The lockout reason is held before linkDown, so releasing the tunnel's reason must leave the
    // blocker on until this reason is released too.
    ipv6_.hold(Ipv6Guard::Reason::lockout);
    routes_.linkDown(QStringLiteral("ppp0"));
    EXPECT_EQ(rowsTo(ip("198.51.100.10")).size(), 1u);
    // With no default route and the tunnel rows gone, an outside address has no route at all.
    EXPECT_FALSE(routeTowards(table_.rows(), ip("203.0.113.80")));
    // The lockout's reason for blocking IPv6 outlives the tunnel's.
    EXPECT_TRUE(ipv6Blocker_.blocked());
    ipv6_.release(Ipv6Guard::Reason::lockout);
    EXPECT_FALSE(ipv6Blocker_.blocked());
}

TEST_F(TunnelRoutesTest, UnknownInterfaceChangesNothing) {
    const std::vector<ForwardRow> before = table_.rows();
    EXPECT_FALSE(routes_.linkUp(QStringLiteral("ppp7"), QStringLiteral("198.51.100.10")));
    EXPECT_EQ(table_.rows(), before);
    EXPECT_TRUE(journal_.isEmpty());
}

// A run killed with the tunnel up leaves the server's host route in the journal; the next
// start takes it away again.
TEST_F(TunnelRoutesTest, CrashedRunsServerRouteIsGivenBack) {
    ASSERT_TRUE(routes_.linkUp(QStringLiteral("ppp0"), QStringLiteral("198.51.100.10")));
    // Deleting the tunnel rows leaves the server host route and the IPv6 block behind, as a killed
    // run would. recoverNetwork reads the journal file and must undo exactly those two: one route
    // deleted and one unblock.
    table_.removeRows([](const ForwardRow& row) { return row.interfaceIndex == tunnelIndex; });
    EmulatedDnsConfig dns = EmulatedDnsConfig::fromScenario(QString());
    const RecoveryReport report = recoverNetwork(journal_.path(), table_, dns, &ipv6Blocker_);
    EXPECT_EQ(report.routesDeleted, 1);
    EXPECT_EQ(report.ipv6Unblocked, 1);
    EXPECT_TRUE(rowsTo(ip("198.51.100.10")).empty());
    EXPECT_FALSE(ipv6Blocker_.blocked());
}

TEST(RouteTowards, LongestPrefixThenLowestMetric) {
    const auto row = [](const char* destination, const char* mask, quint32 index, quint32 metric) {
        ForwardRow r;
        r.destination = ip(destination);
        r.mask = ip(mask);
        r.interfaceIndex = index;
        r.metric1 = metric;
        return r;
    };
    const std::vector<ForwardRow> table{row("0.0.0.0", "0.0.0.0", 1, 100), row("0.0.0.0", "0.0.0.0", 2, 50),
                                        row("198.51.100.0", "255.255.255.0", 3, 0),
                                        row("198.51.100.128", "255.255.255.128", 4, 0)};
    EXPECT_EQ(routeTowards(table, ip("203.0.113.1"))->interfaceIndex, 2u);
    EXPECT_EQ(routeTowards(table, ip("198.51.100.7"))->interfaceIndex, 3u);
    EXPECT_EQ(routeTowards(table, ip("198.51.100.200"))->interfaceIndex, 4u);
    EXPECT_EQ(routeTowards(table, ip("198.51.100.200"), 4)->interfaceIndex, 3u);
    EXPECT_FALSE(routeTowards({}, ip("198.51.100.200")));
}

} // namespace
} // namespace qovane
