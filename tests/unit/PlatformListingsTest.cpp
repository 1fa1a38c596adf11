/*
 * Covers the text formats used for route and adapter listings: dotted addresses padded to three
 * characters per byte, MAC addresses as upper-case hex joined by dashes, and route rows joined
 * with bars. It also covers the lookup that finds the gateway adapter's MAC from such route and
 * adapter lines. Each test runs a table of cases and names the failing one in its message.
 */
#include "core/text/PlatformListings.h"
#include "tests/support/QtPrinters.h"

#include "core/text/TextTools.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qovane {
namespace {

TEST(ListingAddress, PadsEachByteToThreeCharacters) {
    struct Case {
        const char* address;
        const char* listed;
    };
    // The padding is made of leading spaces, so "1" becomes "  1" and "45" becomes " 45".
    const Case cases[] = {
        {"192.168.1.1", "192.168.  1.  1"},
        {"0.0.0.0", "  0.  0.  0.  0"},
        {"255.255.255.0", "255.255.255.  0"},
        {"10.20.3.45", " 10. 20.  3. 45"},
    };
    for (const Case& c : cases) {
        const QString listed = listingAddress(QString::fromLatin1(c.address));
        EXPECT_EQ(listed, QLatin1String(c.listed)) << c.address;
        // Readers compare listed addresses with plain ones only after removing the padding.
        EXPECT_EQ(stripSpaces(listed), QLatin1String(c.address)) << c.address;
    }
}

TEST(ListingAddress, LeavesTextThatIsNotADottedAddressAlone) {
    // Three parts, five parts, a bare name, an IPv6 address and empty text are all returned
    // unchanged.
    for (const char* text : {"", "localhost", "1.2.3", "1.2.3.4.5", "::1"})
        EXPECT_EQ(listingAddress(QString::fromLatin1(text)), QLatin1String(text)) << text;
}

TEST(ListingMac, WritesUpperCaseBytesJoinedByDashes) {
    struct Case {
        QByteArray hardwareAddress;
        const char* listed;
    };
    // An empty hardware address still lists as six zero bytes.
    const Case cases[] = {
        {QByteArray::fromHex("001a2b3c4d5e"), "00-1A-2B-3C-4D-5E"},
        {QByteArray::fromHex("feedfacecafe"), "FE-ED-FA-CE-CA-FE"},
        {QByteArray(), "00-00-00-00-00-00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listingMac(c.hardwareAddress), QLatin1String(c.listed)) << c.listed;
}

TEST(RouteListingLine, JoinsPaddedAddressesAndNumbersWithBars) {
    struct Case {
        RouteListingRow row;
        const char* line;
    };
    // 4294967295, the largest 32-bit unsigned value, is printed in full rather than as a negative
    // number.
    const Case cases[] = {
        {{QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QStringLiteral("192.168.1.1"), 11, 4, 300, 3, 25},
         "  0.  0.  0.  0|  0.  0.  0.  0|192.168.  1.  1|11|4|300|3|25"},
        {{QStringLiteral("192.168.1.0"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.20"), 2, 3, 0, 2,
          4294967295u},
         "192.168.  1.  0|255.255.255.  0|192.168.  1. 20|2|3|0|2|4294967295"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(routeListingLine(c.row), QLatin1String(c.line));
}

TEST(GatewayAdapterMac, PicksAdapterWhoseGatewayIsTheFirstRoutesNextHop) {
    // The designated initializers leave every field they do not name at its default.
    const QString defaultRoute = routeListingLine({.destination = QStringLiteral("0.0.0.0"),
                                                   .mask = QStringLiteral("0.0.0.0"),
                                                   .nextHop = QStringLiteral("10.0.0.1"),
                                                   .interfaceIndex = 2});
    const QString laterRoute = routeListingLine({.destination = QStringLiteral("10.0.0.0"),
                                                 .mask = QStringLiteral("255.0.0.0"),
                                                 .nextHop = QStringLiteral("10.9.9.9"),
                                                 .interfaceIndex = 3});
    const QString wired = adapterListingLine(
        {2, 6, QByteArray::fromHex("0a0b0c0d0e0f"), true, QStringLiteral("10.0.0.1"), QStringLiteral("eth0")});
    const QString wireless = adapterListingLine(
        {3, 71, QByteArray::fromHex("a1b2c3d4e5f6"), false, QStringLiteral("10.9.9.9"), QStringLiteral("wlan0")});
    // Named like an address (any name is allowed), without a gateway of its own.
    const QString namedLikeTheGateway =
        adapterListingLine({5, 6, QByteArray::fromHex("222222222222"), false, QString(), QStringLiteral("10.0.0.1")});
    const QString sameGatewayLater = adapterListingLine(
        {4, 6, QByteArray::fromHex("111111111111"), false, QStringLiteral("10.0.0.1"), QStringLiteral("eth1")});

    struct Case {
        const char* name;
        QStringList routes;
        QStringList adapters;
        const char* mac;
    };
    const Case cases[] = {
        {"matching adapter listed second", {defaultRoute, laterRoute}, {wireless, wired}, "0A-0B-0C-0D-0E-0F"},
        {"only the first route counts", {laterRoute, defaultRoute}, {wired, wireless}, "A1-B2-C3-D4-E5-F6"},
        {"first matching adapter wins", {defaultRoute}, {wired, sameGatewayLater}, "0A-0B-0C-0D-0E-0F"},
        {"no adapter has that gateway", {defaultRoute}, {wireless}, ""},
        {"an adapter without a gateway", {defaultRoute}, {namedLikeTheGateway, wired}, "0A-0B-0C-0D-0E-0F"},
        {"no adapters", {defaultRoute}, {}, ""},
        {"no routes", {}, {wired, wireless}, ""},
    };
    // With no routes there is no next hop to match, and with no adapters there is nothing to match
    // it against; both give an empty result.
    for (const Case& c : cases)
        EXPECT_EQ(gatewayAdapterMac(c.routes, c.adapters), QLatin1String(c.mac)) << c.name;
}

} // namespace
} // namespace qovane
