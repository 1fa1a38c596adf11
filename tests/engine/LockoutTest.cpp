/*
 * Tests the lockout path of RouteEngine against a route table. With the lockout on,
 * preparePreDialRoutes deletes every default route and adds host routes through the LAN gateway
 * for the DNS servers and the resolved line. removeSessionRoutes drops those host routes but
 * leaves the defaults deleted. removeRoutesAtExit, or a connect with the lockout off, puts one
 * default route back. The state.routes flags follow each step, and the tests check them together
 * with the table.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/RouteTableUnderTest.h"

#include "core/ports/RouteAddress.h"
#include "engine/common/SessionState.h"
#include "engine/network/RouteEngine.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

const QString lineName = QStringLiteral("line.example.net");
const QString lineAddress = QStringLiteral("198.51.100.7");
const QString dns1 = QStringLiteral("192.0.2.53");
const QString dns2 = QStringLiteral("192.0.2.54");
const QString hostMask = QStringLiteral("255.255.255.255");

class LockoutTest : public testing::Test {
protected:
    // Every test starts with the lockout on and two DNS servers separated by a comma.
    LockoutTest() {
        state.panel.lockout = true;
        state.dns.localServers = dns1 + QLatin1Char(',') + dns2;
    }

    void connect() { engine_.preparePreDialRoutes(lineName); }
    void endSession() { engine_.removeSessionRoutes(); }
    void exit() { engine_.removeRoutesAtExit(); }
    RouteEngine& engine() { return engine_; }

    // The client's own host routes, and the default route that it puts back, go through the
    // local gateway on the LAN as direct routes set by network management.
    void expectLanRoute(const QString& destination, const QString& mask) {
        const auto rows = system->routesTo(destination);
        ASSERT_EQ(rows.size(), 1u) << destination.toStdString();
        EXPECT_EQ(rows.front().mask, routeValueFromText(mask));
        EXPECT_EQ(rows.front().nextHop, routeValueFromText(system->lanGateway()));
        EXPECT_EQ(rows.front().interfaceIndex, system->lanInterface());
        // The route type is checked only where the table under test keeps it. The protocol is
        // checked on every row.
        if (system->keepsRouteType()) {
            EXPECT_EQ(rows.front().type, 3u);
        }
        EXPECT_EQ(rows.front().protocol, 3u);
    }

    void expectNoHostRoutes() {
        for (const QString& destination : {dns1, dns2, lineAddress})
            EXPECT_TRUE(system->routesTo(destination).empty()) << destination.toStdString();
    }

    // The arguments follow the flag order: default routes removed, DNS routes added, line route
    // added.
    void expectFlags(bool defaultsDeleted, bool dnsRoutes, bool lineRoute) {
        EXPECT_EQ(state.routes.defaultRoutesRemoved, defaultsDeleted);
        EXPECT_EQ(state.routes.dnsRoutesAdded, dnsRoutes);
        EXPECT_EQ(state.routes.lineRouteAdded, lineRoute);
    }

    std::unique_ptr<RouteTableUnderTest> system = makeRouteTableUnderTest();
    SessionState state;
    bool resolvable = true;

private:
    // Resolution fails when the test clears resolvable, and for any name other than lineName.
    bool resolve(const QString& name, QString& address) const {
        if (!resolvable || name != lineName)
            return false;
        address = lineAddress;
        return true;
    }

    // Declared after state and system, so both are built before the engine that takes them by
    // reference. The lambda captures this so that later changes to resolvable are seen.
    RouteEngine engine_{{state, system->table(), [] { return 0; },
                         [this](const QString& name, QString& address) {
                             return resolve(name, address);
                         }}};
};

TEST_F(LockoutTest, ConnectDeletesEveryDefaultRouteAndAddsHostRoutesOnTheLan) {
    // A second default route from a foreign interface shows that every default route is deleted,
    // not only the first.
    system->addForeignRoute(QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"));
    ASSERT_EQ(system->defaultRoutes().size(), 2u);
    const std::size_t before = system->allRoutes().size();

    connect();

    EXPECT_TRUE(system->defaultRoutes().empty());
    expectLanRoute(dns1, hostMask);
    expectLanRoute(dns2, hostMask);
    expectLanRoute(lineAddress, hostMask);
    // Two default routes go and three host routes come: two DNS servers and the line.
    EXPECT_EQ(system->allRoutes().size(), before - 2 + 3);
    expectFlags(true, true, true);
}

TEST_F(LockoutTest, SessionEndLeavesNoWayOut) {
    connect();
    endSession();

    expectNoHostRoutes();
    EXPECT_TRUE(system->defaultRoutes().empty());
    // After the session ends the defaults are still deleted. Only the host-route flags drop back
    // to false.
    expectFlags(true, false, false);
}

// Whether the session ended, and the lockout was switched off, before the step under test.
class LockoutUndoTest : public LockoutTest, public testing::WithParamInterface<bool> {
protected:
    // With the parameter true the session ends before the lockout is switched off. Otherwise the
    // lockout is switched off while the session is still up.
    void connectAndMaybeEndSession() {
        connect();
        if (GetParam())
            endSession();
        state.panel.lockout = false;
    }
};

TEST_P(LockoutUndoTest, ExitPutsTheDefaultRouteBackThroughTheLocalGateway) {
    connectAndMaybeEndSession();

    exit();

    expectNoHostRoutes();
    expectLanRoute(QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"));
    EXPECT_FALSE(state.routes.defaultRoutesRemoved);
}

TEST_P(LockoutUndoTest, ConnectWithLockoutOffUndoesIt) {
    connectAndMaybeEndSession();

    connect();

    expectNoHostRoutes();
    expectLanRoute(QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"));
    expectFlags(false, false, false);
}

INSTANTIATE_TEST_SUITE_P(SessionEnded, LockoutUndoTest, testing::Bool());

TEST_F(LockoutTest, LockoutNeverEngagedLeavesTheTableAlone) {
    // Covers a lockout that is off and one that was never loaded, an empty optional. In both cases
    // the whole table must compare equal afterwards.
    for (const std::optional<bool> setting : {std::optional<bool>(false), std::optional<bool>()}) {
        state.panel.lockout = setting;
        const auto before = system->allRoutes();

        connect();

        EXPECT_EQ(system->allRoutes(), before) << (setting ? "off" : "not loaded");
        expectFlags(false, false, false);
    }
}

TEST_F(LockoutTest, ASecondConnectDoesNotEngageAgain) {
    connect();
    // A default route that appears after the first connect must survive the second connect. This
    // shows that the deletion happens only once per engagement.
    system->addForeignRoute(QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"));

    connect();

    ASSERT_EQ(system->defaultRoutes().size(), 1u);
    EXPECT_EQ(system->defaultRoutes().front().interfaceIndex, system->foreignInterface());
    expectLanRoute(dns1, hostMask);
    expectLanRoute(lineAddress, hostMask);
}

// Without default routes the first row is no longer a route to 0.0.0.0, so only the gateway
// found when they were deleted still names the local gateway.
TEST_F(LockoutTest, LaterSessionsRouteThroughTheGatewayFoundFirst) {
    connect();
    endSession();
    // The server list is cleared, yet both DNS host routes are expected again. They go through the
    // gateway kept from the first connect.
    state.dns.localServers.clear();

    connect();

    expectLanRoute(dns1, hostMask);
    expectLanRoute(dns2, hostMask);
    expectLanRoute(lineAddress, hostMask);
}

TEST_F(LockoutTest, OneLocalServerUsesOnlyTheFirstEntry) {
    state.dns.localServers = dns1;

    connect();

    expectLanRoute(dns1, hostMask);
    // The second DNS slot stays unused, and no route to dns2 appears.
    EXPECT_FALSE(engine().lists().dnsRoutes.at(1).isUsed());
    EXPECT_TRUE(system->routesTo(dns2).empty());
}

TEST_F(LockoutTest, ServersSeparatedBySpacesRouteToNowhereAndTakeDefaultsAlong) {
    state.dns.localServers = dns1 + QLatin1Char(' ') + dns2;

    connect();

    expectLanRoute(QStringLiteral("0.0.0.0"), hostMask);
    EXPECT_TRUE(system->defaultRoutes().empty());

    system->addForeignRoute(QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"));
    endSession();

    EXPECT_TRUE(system->routesTo(QStringLiteral("0.0.0.0")).empty());
}

TEST_F(LockoutTest, AnUnresolvableLineGetsNoHostRoute) {
    resolvable = false;
    const std::size_t routesBefore = system->allRoutes().size();

    connect();

    EXPECT_TRUE(system->routesTo(lineAddress).empty());
    EXPECT_FALSE(engine().lists().lineRoute.at(0).isUsed());
    // One starting default route is deleted and only the two DNS routes are added. The
    // lineRouteAdded flag is still expected to be set even though the line slot is unused.
    EXPECT_EQ(system->allRoutes().size(), routesBefore - 1 + 2);
    expectFlags(true, true, true);
}

} // namespace
} // namespace qovane
