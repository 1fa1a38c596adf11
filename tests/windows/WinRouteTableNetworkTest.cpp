/*
 * Reads the machine's forward table, neighbour table and adapter list through WinRouteTable and
 * checks the form of their rows. It checks masks, destinations, the forward table's order,
 * interface indexes, address text and duplicates. The last test ties the two reads together: every
 * default route's next hop must be the first gateway of a listed adapter with the route's
 * interface index.
 */
#include "adapters/windows/WinRouteTable.h"
#include "core/ports/RouteAddress.h"
#include "tests/support/QtPrinters.h"

#include <QHostAddress>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

// Reads of the machine's own tables. What they hold is the machine's (under wine, the host's),
// so only their shape is checked; nothing here writes a route.

namespace qovane {
namespace {

bool contiguous(quint32 rowMask) {
    // Masks are stored in network byte order, so they are turned to host order first, and the
    // inverted mask then holds the host bits.
    const quint32 hostBits = ~qFromBigEndian(rowMask);
    return (hostBits & (hostBits + 1)) == 0;
}

bool dottedOrEmpty(const QString& text) {
    // Empty text, meaning no address, passes; otherwise only text that QHostAddress parses as IPv4
    // does.
    return text.isEmpty() || QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol;
}

TEST(WinRouteTableNetworkTest, ForwardTableHoldsWellFormedRowsInThePortsOrder) {
    const auto table = WinRouteTable().forwardTable();
    ASSERT_TRUE(table.has_value());
    ASSERT_FALSE(table->empty());
    for (const ForwardRow& row : *table) {
        SCOPED_TRACE((routeValueToText(row.destination) + QLatin1Char('/') + routeValueToText(row.mask)).toStdString());
        EXPECT_TRUE(contiguous(row.mask));
        // The destination may have no bits set outside its mask.
        EXPECT_EQ(row.destination & row.mask, row.destination);
        EXPECT_NE(row.interfaceIndex, 0u);
        EXPECT_TRUE(row.type == RouteType::direct || row.type == RouteType::indirect || row.type == 1 || row.type == 2)
            << row.type;
    }
    // Destinations are compared as host-order numbers, and metric1 breaks ties between equal
    // destinations. Comparing the raw network-order values would sort by the wrong byte.
    EXPECT_TRUE(std::is_sorted(table->begin(), table->end(), [](const ForwardRow& a, const ForwardRow& b) {
        const quint32 left = qFromBigEndian(a.destination);
        const quint32 right = qFromBigEndian(b.destination);
        return left != right ? left < right : a.metric1 < b.metric1;
    }));
}

TEST(WinRouteTableNetworkTest, NeighbourTableReads) {
    const auto table = WinRouteTable().neighbourTable();
    ASSERT_TRUE(table.has_value());
    // Only readability and nonzero indexes are checked; an empty neighbour table passes.
    for (const NeighbourRow& row : *table)
        EXPECT_NE(row.interfaceIndex, 0u) << routeValueToText(row.address).toStdString();
}

TEST(WinRouteTableNetworkTest, AdaptersAreNamedAndIndexedWithDottedAddresses) {
    const std::vector<AdapterInfo> adapters = WinRouteTable().adapters();
    ASSERT_FALSE(adapters.empty());
    std::set<quint32> indexes;
    for (const AdapterInfo& adapter : adapters) {
        SCOPED_TRACE(adapter.name.toStdString());
        EXPECT_FALSE(adapter.name.isEmpty());
        EXPECT_NE(adapter.index, 0u);
        // insert returns false for an index already seen, which catches a duplicate.
        EXPECT_TRUE(indexes.insert(adapter.index).second) << "index listed twice";
        EXPECT_TRUE(dottedOrEmpty(adapter.firstGateway)) << adapter.firstGateway.toStdString();
        EXPECT_TRUE(dottedOrEmpty(adapter.firstAddress)) << adapter.firstAddress.toStdString();
        // An adapter without a gateway must give empty text, not the all-zero address.
        EXPECT_NE(adapter.firstGateway, QStringLiteral("0.0.0.0"));
        EXPECT_LE(adapter.hardwareAddress.size(), 8) << "IP Helper holds at most eight bytes";
    }
}

// The engine finds the local adapter by the first route's next hop, so a default route's
// gateway must be the gateway of a listed adapter on the route's interface.
TEST(WinRouteTableNetworkTest, DefaultRoutesLeadToAListedAdapterWithThatGateway) {
    const WinRouteTable routes;
    const auto table = routes.forwardTable();
    ASSERT_TRUE(table.has_value());
    const std::vector<AdapterInfo> adapters = routes.adapters();
    for (const ForwardRow& row : *table) {
        // Only default routes are checked, where destination and mask are both zero.
        if (row.destination != 0 || row.mask != 0)
            continue;
        const QString gateway = routeValueToText(row.nextHop);
        const bool found = std::any_of(adapters.begin(), adapters.end(), [&](const AdapterInfo& adapter) {
            // Index and gateway must match on the same adapter, not on two different ones.
            return adapter.index == row.interfaceIndex && adapter.firstGateway == gateway;
        });
        EXPECT_TRUE(found) << "default route via " << gateway.toStdString() << " on " << row.interfaceIndex;
    }
}

} // namespace
} // namespace qovane
