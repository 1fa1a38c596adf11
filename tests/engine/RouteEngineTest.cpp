/*
 * Checks how dotted route addresses convert to and from their stored 32-bit values, and how
 * RouteEngine adds and deletes routes in a RouteTableUnderTest. The fixture builds the engine from
 * a SessionState, the table under test and a callback that returns routeType at call time, so a
 * test picks the route mode by setting routeType before calling the engine. Tests fill the
 * engine's route lists or state fields, call a step such as preparePreDialRoutes, addRoutes,
 * deleteRoutes or removeRoutesAtExit, and then compare the table's routes and the state's flags.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/RouteTableUnderTest.h"

#include "core/ports/RouteAddress.h"
#include "engine/common/SessionState.h"
#include "engine/network/RouteEngine.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using AddList = RouteEngine::AddList;
using DeleteList = RouteEngine::DeleteList;

const QString hostMask = QStringLiteral("255.255.255.255");
const QString bypassAddress = QStringLiteral("203.0.113.80");

struct Conversion {
    const char* text;
    const char* dotted;
};

void PrintTo(const Conversion& c, std::ostream* out) {
    *out << '"' << c.text << "\" -> " << c.dotted;
}

class AddressConversionTest : public testing::TestWithParam<Conversion> {};

TEST_P(AddressConversionTest, PlacesEachPartInTheTopByte) {
    const Conversion& c = GetParam();
    EXPECT_EQ(routeValueToText(routeValueFromText(QString::fromUtf8(c.text))), QString::fromLatin1(c.dotted));
}

INSTANTIATE_TEST_SUITE_P(Texts, AddressConversionTest,
                         testing::Values(Conversion{"192.168.1.1", "192.168.1.1"},
                                         Conversion{"255.255.255.255", "255.255.255.255"},
                                         Conversion{"0.0.0.0", "0.0.0.0"}, Conversion{"1.2.3.x", "0.0.0.0"},
                                         Conversion{"1.2.x.4", "0.0.0.4"}, Conversion{"x.2.3.4", "0.2.3.4"},
                                         Conversion{"192.0.2.53 192.0.2.54", "0.0.0.0"}, Conversion{"", "0.0.0.0"},
                                         Conversion{"10.1", "0.0.0.0"}, Conversion{"1.2.3.4.5", "1.2.3.4"},
                                         Conversion{"1.2.3.260", "1.2.3.4"}));

TEST(AddressConversion, FirstOctetIsTheLowestByte) {
    // The bytes of 0x0101A8C0 from lowest to highest are C0, A8, 01, 01, that is 192, 168, 1, 1.
    EXPECT_EQ(routeValueFromText(QStringLiteral("192.168.1.1")), 0x0101A8C0u);
    EXPECT_EQ(routeValueToText(0x0101A8C0u), QStringLiteral("192.168.1.1"));
}

TEST(AddressConversion, RoundTripsEveryValue) {
    // Includes both ends of the range and 0x80, a single byte with its top bit set.
    for (quint32 value : {0u, 1u, 0x80u, 0xFF000000u, 0x0101A8C0u, 0x12345678u, 0xFFFFFFFFu})
        EXPECT_EQ(routeValueFromText(routeValueToText(value)), value) << value;
}

class RouteEngineTest : public testing::Test {
protected:
    RouteEngine& engine() { return engine_; }

    std::unique_ptr<RouteTableUnderTest> system = makeRouteTableUnderTest();
    SessionState state;
    int routeType = 0;

private:
    // Declared last, so state, the table and routeType exist before the engine that refers to
    // them; the callback reads routeType each time it is called.
    RouteEngine engine_{{state, system->table(), [this] {
                             return routeType;
                         }}};
};

TEST_F(RouteEngineTest, FindsTheLocalGatewayAndItsInterface) {
    EXPECT_EQ(engine().findLocalGateway(), system->lanGateway());
    EXPECT_EQ(engine().findArpInterface(system->lanGateway()), system->lanInterface());
}

TEST_F(RouteEngineTest, AnAddressMissingFromTheNeighboursGivesTheSubstituteInterface) {
    // An unknown address, an empty one and one with a leading space all give 65540, so the text is
    // not trimmed before lookup.
    for (const QString& address : {QStringLiteral("198.51.100.99"), QString(), QStringLiteral(" 192.0.2.1")})
        EXPECT_EQ(engine().findArpInterface(address), 65540u) << address.toStdString();
}

// An empty entry 0 means addRoutes adds nothing, not even the valid entry 1.
TEST_F(RouteEngineTest, EntryZeroDecidesWhetherAnythingIsAdded) {
    struct Case {
        QString entry0;
        std::size_t routesTo9;
    };
    for (const Case& c : {Case{QString(), 0}, Case{QStringLiteral("198.51.100.8"), 1}}) {
        RouteLists& lists = engine().lists();
        lists.localGateway = system->lanGateway();
        lists.localGatewayInterface = system->lanInterface();
        // Clears the previous run's destinations so they do not carry into the next case.
        lists.lineRoute.clearDestinations();
        lists.lineRoute.set(0, {c.entry0, hostMask, lists.localGateway});
        lists.lineRoute.set(1, {QStringLiteral("198.51.100.9"), hostMask, lists.localGateway});

        engine().addRoutes(AddList::lineRoute);

        EXPECT_EQ(system->routesTo(QStringLiteral("198.51.100.9")).size(), c.routesTo9) << c.entry0.toStdString();
    }
}

// Two entries share one destination, and a route added from outside the engine goes to the same
// place; deletion removes every route to that destination but leaves the neighbour's host route
// and the default route.
TEST_F(RouteEngineTest, DeletesEveryRouteToAnEntrysDestinationWhoeverMadeIt) {
    const QString line = QStringLiteral("198.51.100.7");
    const QString neighbour = QStringLiteral("198.51.100.8");
    RouteLists& lists = engine().lists();
    lists.localGateway = system->lanGateway();
    lists.localGatewayInterface = system->lanInterface();
    lists.lineRoute.set(0, {line, hostMask, lists.localGateway});
    lists.lineRoute.set(1, {line, hostMask, lists.localGateway});
    engine().addRoutes(AddList::lineRoute);
    system->addForeignRoute(line, hostMask);
    system->addForeignRoute(neighbour, hostMask);
    ASSERT_EQ(system->routesTo(line).size(), 2u);

    engine().deleteRoutes(DeleteList::lineRoute);

    EXPECT_TRUE(system->routesTo(line).empty());
    EXPECT_EQ(system->routesTo(neighbour).size(), 1u);
    EXPECT_EQ(system->defaultRoutes().size(), 1u);
}

TEST_F(RouteEngineTest, FirstDialAddsTheBypassRouteLikeTheFirstRow) {
    state.service.bypassHostIp = bypassAddress;
    // The bypass route copies this first row and replaces only its destination, mask, next hop and
    // interface.
    const ForwardRow template_ = system->allRoutes().front();

    engine().preparePreDialRoutes(QString());

    const auto bypass = system->routesTo(bypassAddress);
    ASSERT_EQ(bypass.size(), 1u);
    ForwardRow expected = template_;
    expected.destination = routeValueFromText(bypassAddress);
    expected.mask = routeValueFromText(hostMask);
    expected.nextHop = routeValueFromText(system->lanGateway());
    expected.interfaceIndex = system->lanInterface();
    EXPECT_EQ(bypass.front(), expected);
    EXPECT_TRUE(state.routes.bypassRouteAdded);
    EXPECT_EQ(engine().lists().localGateway, system->lanGateway());
    EXPECT_EQ(engine().lists().localGatewayInterface, system->lanInterface());

    // Removal at exit takes away the bypass route and leaves the single default route.
    engine().removeRoutesAtExit();

    EXPECT_TRUE(system->routesTo(bypassAddress).empty());
    EXPECT_EQ(system->defaultRoutes().size(), 1u);
}

TEST_F(RouteEngineTest, OtherRouteModesDialWithoutBypassRoute) {
    state.service.bypassHostIp = bypassAddress;
    // Any mode other than 0 skips the bypass route, and its flag stays false.
    routeType = 1;

    engine().preparePreDialRoutes(QString());

    EXPECT_TRUE(system->routesTo(bypassAddress).empty());
    EXPECT_FALSE(state.routes.bypassRouteAdded);
}

// With no bypass address, nothing is added, yet the flag is set, so a later call in the same run
// adds no route even after the address is filled in.
TEST_F(RouteEngineTest, AnEmptyBypassAddressCountsAsDoneForTheRun) {
    const auto before = system->allRoutes();

    engine().preparePreDialRoutes(QString());

    EXPECT_EQ(system->allRoutes(), before);
    EXPECT_TRUE(state.routes.bypassRouteAdded);

    state.service.bypassHostIp = bypassAddress;
    engine().preparePreDialRoutes(QString());

    EXPECT_TRUE(system->routesTo(bypassAddress).empty());
}

// Mode 1 leaves bypass entry 0 unused, while mode 0 fills it with the address, host mask and local
// gateway and sets the gateway's interface; neither call changes the table.
TEST_F(RouteEngineTest, RouteModeChangeBuildsOnlyForTheGlobalMode) {
    state.service.bypassHostIp = bypassAddress;
    const auto before = system->allRoutes();

    engine().routeModeChanged(1);
    EXPECT_FALSE(engine().lists().bypassRoute.at(0).isUsed());

    engine().routeModeChanged(0);
    EXPECT_EQ(engine().lists().bypassRoute.at(0), (RouteEntry{bypassAddress, hostMask, system->lanGateway()}));
    EXPECT_EQ(engine().lists().localGatewayInterface, system->lanInterface());
    EXPECT_EQ(system->allRoutes(), before);
}

TEST_F(RouteEngineTest, UnreadableTablesChangeNothing) {
    if (!system->makeTablesUnreadable())
        GTEST_SKIP() << "this system's tables cannot be made unreadable";
    state.service.bypassHostIp = bypassAddress;
    // Lockout and local DNS servers make the pre-dial step try to remove default routes and add
    // DNS and line routes, each of which fails on the unreadable tables.
    state.panel.lockout = true;
    state.dns.localServers = QStringLiteral("192.0.2.53,192.0.2.54");
    const auto before = system->allRoutes();

    engine().preparePreDialRoutes(QStringLiteral("198.51.100.7"));

    EXPECT_EQ(system->allRoutes(), before);
    EXPECT_FALSE(state.routes.bypassRouteAdded);
    // Failed steps of the lockout are not retried.
    EXPECT_TRUE(state.routes.defaultRoutesRemoved);
    EXPECT_TRUE(state.routes.dnsRoutesAdded);
    EXPECT_TRUE(state.routes.lineRouteAdded);

    engine().removeSessionRoutes();
    engine().removeRoutesAtExit();

    EXPECT_EQ(system->allRoutes(), before);
    // The session and exit removals clear the flag although the table never changed.
    EXPECT_FALSE(state.routes.defaultRoutesRemoved);
}

} // namespace
} // namespace qovane
