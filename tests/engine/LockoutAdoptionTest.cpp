/*
 * Tests how the route engine's lockout takes over default routes that an earlier run deleted, and
 * then ends that lockout. The fixture deletes the table's only default route and keeps its row.
 * Each test hands rows to lockout().adoptRemovedDefaultRoutes and then drives the engine with
 * removeRoutesAtExit or preparePreDialRoutes. The outcome is read from three places: the route
 * table, the SessionState route flags, and the emulated IPv6 blocker that Ipv6Guard switches.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/RouteTableUnderTest.h"

#include "adapters/emulated/EmulatedIpv6Blocker.h"
#include "core/ports/RouteAddress.h"
#include "engine/common/SessionState.h"
#include "engine/network/Ipv6Guard.h"
#include "engine/network/RouteEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace qovane {
namespace {

const QString anyAddress = QStringLiteral("0.0.0.0");
const QString lineName = QStringLiteral("line.example.net");
const QString lineAddress = QStringLiteral("198.51.100.7");
const QString dnsServer = QStringLiteral("192.0.2.53");
const QString hostMask = QStringLiteral("255.255.255.255");

// A run that crashed with its lockout kept left the machine without its default route; this
// run starts with the route's row handed back and must end the lockout as if it had engaged it.
class LockoutAdoptionTest : public testing::Test {
protected:
    // The DNS server and bypass host are set before any engine call reads them. The constructor
    // expects exactly one default route in the starting table. If there is none, keptRow stays
    // default-constructed and the delete still runs with it.
    LockoutAdoptionTest() {
        state.dns.localServers = dnsServer;
        state.service.bypassHostIp = QStringLiteral("203.0.113.80");
        const auto defaults = system->defaultRoutes();
        EXPECT_EQ(defaults.size(), 1u);
        if (!defaults.empty())
            keptRow = defaults.front();
        system->table().deleteRoute(keptRow);
    }

    // What a start does before the user acts: the route mode's bypass build, which reads the
    // table's first row.
    void adoptAndStart(const std::vector<ForwardRow>& rows) {
        // Adoption comes before the route-mode change, so the bypass build already runs with the
        // lockout engaged and with no default route in the table.
        engine.lockout().adoptRemovedDefaultRoutes(rows);
        engine.routeModeChanged(0);
    }

    // Checks that exactly one row goes to the destination, with the given mask, and that it runs
    // through the LAN gateway and interface. The ASSERT stops the helper before front() is read on
    // an empty result.
    void expectLanRoute(const QString& destination, const QString& mask) {
        const auto rows = system->routesTo(destination);
        ASSERT_EQ(rows.size(), 1u) << destination.toStdString();
        EXPECT_EQ(rows.front().mask, routeValueFromText(mask));
        EXPECT_EQ(rows.front().nextHop, routeValueFromText(system->lanGateway()));
        EXPECT_EQ(rows.front().interfaceIndex, system->lanInterface());
    }

    std::unique_ptr<RouteTableUnderTest> system = makeRouteTableUnderTest();
    SessionState state;
    EmulatedIpv6Blocker blocker;
    Ipv6Guard ipv6{blocker, nullptr};
    // The resolver knows only lineName, which it resolves to lineAddress. Passing &ipv6 gives the
    // lockout the guard whose blocker the tests inspect.
    RouteEngine engine{{state, system->table(), [] { return 0; },
                        [](const QString& name, QString& address) {
                            if (name != lineName)
                                return false;
                            address = lineAddress;
                            return true;
                        },
                        nullptr, &ipv6}};
    // The default route deleted in the constructor. Tests hand it back to adoption as the route a
    // crashed run had removed.
    ForwardRow keptRow;
};

// One way of ending an adopted lockout. The end callback gets the engine and the session state so
// that it can change the panel setting first.
struct EndingCase {
    const char* name;
    std::function<void(RouteEngine&, SessionState&)> end;
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const EndingCase& ending, std::ostream* out) {
    *out << ending.name;
}

class LockoutAdoptionEndingTest : public LockoutAdoptionTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(LockoutAdoptionEndingTest, PutsTheKeptDefaultRouteBackThroughItsGatewayAndLetsIpv6Out) {
    // A second default route with a worse metric: the machine did not use it, and nothing names
    // its gateway.
    ForwardRow worse = keptRow;
    worse.nextHop = routeValueFromText(QStringLiteral("192.0.2.99"));
    worse.metric1 = keptRow.metric1 + 100;
    adoptAndStart({worse, keptRow});
    // Adoption alone marks the defaults as removed and blocks IPv6, before either ending runs.
    ASSERT_TRUE(state.routes.defaultRoutesRemoved);
    ASSERT_TRUE(blocker.blocked());

    GetParam().end(engine, state);

    expectLanRoute(anyAddress, anyAddress);
    EXPECT_FALSE(state.routes.defaultRoutesRemoved);
    EXPECT_FALSE(blocker.blocked());
}

INSTANTIATE_TEST_SUITE_P(Endings, LockoutAdoptionEndingTest,
                         testing::Values(EndingCase{"Exit",
                                                    [](RouteEngine& engine, SessionState&) {
                                                        engine.removeRoutesAtExit();
                                                    }},
                                         EndingCase{"ConnectWithLockoutOff",
                                                    [](RouteEngine& engine, SessionState& state) {
                                                        state.panel.lockout = false;
                                                        engine.preparePreDialRoutes(lineName);
                                                    }}),
                         [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// Adopting the kept row and connecting with the lockout on leaves no default route. The DNS and
// line host routes go through the adopted gateway, and IPv6 stays blocked.
TEST_F(LockoutAdoptionTest, ConnectWithLockoutOnKeepsTheMachineOffAndRoutesHostsThroughTheKeptGateway) {
    adoptAndStart({keptRow});
    state.panel.lockout = true;

    engine.preparePreDialRoutes(lineName);

    EXPECT_TRUE(system->defaultRoutes().empty());
    expectLanRoute(dnsServer, hostMask);
    expectLanRoute(lineAddress, hostMask);
    EXPECT_TRUE(blocker.blocked());
}

TEST_F(LockoutAdoptionTest, NothingIsAdoptedWithoutADefaultRoute) {
    ForwardRow hostRoute = keptRow;
    hostRoute.destination = routeValueFromText(lineAddress);
    hostRoute.mask = routeValueFromText(hostMask);
    // Covers an empty list and a list holding only a host route. The row count streamed into each
    // failure message tells the two cases apart.
    for (const auto& rows : {std::vector<ForwardRow>{}, std::vector<ForwardRow>{hostRoute}}) {
        engine.lockout().adoptRemovedDefaultRoutes(rows);

        EXPECT_FALSE(state.routes.defaultRoutesRemoved) << rows.size();
        EXPECT_FALSE(blocker.blocked()) << rows.size();
    }
}

// A removal already made by this run keeps the gateway it found.
TEST_F(LockoutAdoptionTest, AnEngagedLockoutIsNotReplaced) {
    // Putting the default route back lets this run engage the lockout itself. The later adoption
    // of a row with another gateway must not displace it, so exit restores the route through the
    // LAN gateway.
    system->table().createRoute(keptRow);
    state.panel.lockout = true;
    engine.preparePreDialRoutes(lineName);
    ForwardRow elsewhere = keptRow;
    elsewhere.nextHop = routeValueFromText(QStringLiteral("192.0.2.99"));

    engine.lockout().adoptRemovedDefaultRoutes({elsewhere});
    engine.removeRoutesAtExit();

    expectLanRoute(anyAddress, anyAddress);
    EXPECT_FALSE(blocker.blocked());
}

} // namespace
} // namespace qovane
