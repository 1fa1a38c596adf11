/*
 * Checks NetlinkRouteTable against the kernel inside a throwaway network namespace. Each test runs
 * under NetworkNamespace::run, shapes routes or neighbours with ip, then compares what the adapter
 * reads or writes with what ip shows afterwards. Addresses are converted by hand into the row
 * layout, first octet in the lowest byte, so a fault in the adapter's own conversions cannot slip
 * into the expectations as well. describe turns a table into one string per row, so a failed
 * comparison prints the whole table. Most tests first assert that the namespace is isolated.
 */
#include "adapters/linux/NetlinkRouteTable.h"
#include "NetworkNamespace.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

namespace qovane {
namespace {

// Splits on single spaces and drops empty pieces, so doubled spaces in a command string still give
// ip clean arguments.
QStringList words(const char* text) {
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Rows keep the first octet in the lowest-order byte; these read and write that by hand rather
// than through the adapter's own conversions.
std::string dotted(quint32 row) {
    return std::to_string(row & 0xff) + '.' + std::to_string((row >> 8) & 0xff) + '.' +
           std::to_string((row >> 16) & 0xff) + '.' + std::to_string(row >> 24);
}

quint32 rowAddress(const char* text) {
    const QStringList octets = QString::fromLatin1(text).split(QLatin1Char('.'));
    quint32 row = 0;
    for (int i = 0; i < 4; ++i)
        row |= octets.at(i).toUInt() << (8 * i);
    return row;
}

std::string linkName(quint32 index) {
    char name[IF_NAMESIZE] = {};
    // An index that names no link prints as "#<index>", so a wrong interface still shows up in the
    // description instead of as an empty name.
    return if_indextoname(index, name) ? name : "#" + std::to_string(index);
}

// One row per line, so a mismatch shows the whole table.
std::vector<std::string> describe(const std::vector<ForwardRow>& rows) {
    std::vector<std::string> lines;
    for (const ForwardRow& row : rows)
        lines.push_back(dotted(row.destination) + '/' + dotted(row.mask) + " via " + dotted(row.nextHop) + " dev " +
                        linkName(row.interfaceIndex) + " type " + std::to_string(row.type) + " proto " +
                        std::to_string(row.protocol) + " metric " + std::to_string(row.metric1));
    return lines;
}

// A datagram to a closed port of the gateway: the port-unreachable answer can only come back
// once both sides have resolved each other's link addresses.
bool exchangeWithGateway() {
    // Port 9 is expected to be closed on the gateway, so a connected UDP socket gets the refusal
    // back as ECONNREFUSED on recv.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Five seconds of patience, so a missing reply ends the exchange instead of hanging the test.
    const timeval patience{5, 0};
    sockaddr_in gateway{};
    gateway.sin_family = AF_INET;
    gateway.sin_port = htons(9);
    inet_pton(AF_INET, NetworkNamespace::lanGateway, &gateway.sin_addr);
    char byte = 0;
    // Short-circuits at the first failing step; only a recv that fails with ECONNREFUSED counts,
    // while a timeout or any received byte returns false.
    const bool refused = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) == 0 &&
                         connect(fd, reinterpret_cast<const sockaddr*>(&gateway), sizeof gateway) == 0 &&
                         send(fd, &byte, 1, 0) == 1 && recv(fd, &byte, 1, 0) < 0 && errno == ECONNREFUSED;
    // The descriptor is closed on every path where it was opened, including failures in the chain
    // above.
    if (fd >= 0)
        close(fd);
    return refused;
}

ForwardRow hostRoute(const char* destination, const ForwardRow& shape) {
    // Everything but destination and mask comes from the shape row, so the host route keeps its
    // next hop, link, type, protocol and metric.
    ForwardRow row = shape;
    row.destination = rowAddress(destination);
    row.mask = rowAddress("255.255.255.255");
    return row;
}

// The two default routes and the two link routes in the expected list are not added here, so they
// come from the namespace itself. The blackhole route and the table-100 route must be left out.
TEST(NetlinkRouteTable, ListsMainTableUnicastRoutesDefaultsFirst) {
    NetworkNamespace::run([](NetworkNamespace& net) {
        ASSERT_TRUE(net.isolated());
        // The kernel lists the /25 before the /24 of the same destination; the table orders them by
        // metric. The last two are not main-table unicast routes.
        const char* const routes[] = {
            "route add 203.0.113.0/24 via 198.51.100.1 dev wan0 proto dhcp metric 7",
            "route add 203.0.113.0/25 via 192.0.2.1 metric 50",
            "route add 198.51.100.128/25 dev lan0 metric 5",
            "route add 203.0.113.0/24 via 192.0.2.1 table 100",
            "route add blackhole 203.0.113.64/26",
        };
        for (const char* route : routes)
            ASSERT_TRUE(net.ip(words(route))) << route;

        const std::optional<std::vector<ForwardRow>> rows = NetlinkRouteTable().forwardTable();

        ASSERT_TRUE(rows);
        // The /24 via wan0 at metric 7 has to come before the /25 at metric 50, although the
        // kernel lists the /25 first. proto dhcp and every other non-kernel route show up as
        // protocol 3.
        EXPECT_EQ(describe(*rows), (std::vector<std::string>{
                                       "0.0.0.0/0.0.0.0 via 192.0.2.1 dev lan0 type 4 proto 3 metric 100",
                                       "0.0.0.0/0.0.0.0 via 198.51.100.1 dev wan0 type 4 proto 3 metric 200",
                                       "192.0.2.0/255.255.255.0 via 0.0.0.0 dev lan0 type 3 proto 2 metric 0",
                                       "198.51.100.0/255.255.255.0 via 0.0.0.0 dev wan0 type 3 proto 2 metric 0",
                                       "198.51.100.128/255.255.255.128 via 0.0.0.0 dev lan0 type 3 proto 3 metric 5",
                                       "203.0.113.0/255.255.255.0 via 198.51.100.1 dev wan0 type 4 proto 3 metric 7",
                                       "203.0.113.0/255.255.255.128 via 192.0.2.1 dev lan0 type 4 proto 3 metric 50",
                                   }));
        EXPECT_EQ(rows->front().nextHop, 0x010200C0u);
    });
}

struct NeighbourCase {
    const char* name;
    bool staticEntry;
    friend void PrintTo(const NeighbourCase& c, std::ostream* out) { *out << c.name; }
};

class GatewayNeighbour : public testing::TestWithParam<NeighbourCase> {};

TEST_P(GatewayNeighbour, IsListedOnTheLanLink) {
    // Added statically, the entry exists from the start. Learned, it appears only after
    // exchangeWithGateway, whose reply needs ARP resolution in both directions.
    const bool staticEntry = GetParam().staticEntry;
    NetworkNamespace::run(
        [staticEntry](NetworkNamespace& net) {
            if (!staticEntry) {
                ASSERT_TRUE(exchangeWithGateway());
            }

            const std::optional<std::vector<NeighbourRow>> rows = NetlinkRouteTable().neighbourTable();

            ASSERT_TRUE(rows);
            const auto found = std::find_if(rows->begin(), rows->end(), [](const NeighbourRow& row) {
                // Compared in row layout, so this also checks that the adapter stores neighbour
                // addresses first octet lowest.
                return row.address == rowAddress(NetworkNamespace::lanGateway);
            });
            ASSERT_NE(found, rows->end());
            EXPECT_EQ(found->interfaceIndex, net.lanIndex());
        },
        {.staticGatewayNeighbour = staticEntry});
}

INSTANTIATE_TEST_SUITE_P(NetlinkRouteTable, GatewayNeighbour,
                         testing::Values(NeighbourCase{"AddedStatically", true}, NeighbourCase{"LearnedByArp", false}),
                         [](const testing::TestParamInfo<NeighbourCase>& info) { return info.param.name; });

TEST(NetlinkRouteTable, ListsAdaptersButLoopbackWithFirstAddressGatewayAndHardwareAddress) {
    NetworkNamespace::run(
        [](NetworkNamespace& net) {
            ASSERT_TRUE(net.isolated());
            ASSERT_TRUE(net.ip(words("addr add 192.0.2.3/24 dev lan0")));

            const std::vector<AdapterInfo> adapters = NetlinkRouteTable().adapters();

            struct Expected {
                const char* name;
                quint32 index;
                const char* gateway;
                const char* address;
                const char* hardware;
            };
            // With secondDefaultRoute off, wan0 has no default route, so its gateway is expected
            // to be empty. The hardware strings are the links' MAC addresses in hex.
            const Expected expected[] = {
                {"lan0", net.lanIndex(), "192.0.2.1", "192.0.2.2", "020000000002"},
                {"wan0", net.wanIndex(), "", "198.51.100.2", "020000000012"},
            };
            // Exactly two entries, which also proves loopback is left out.
            ASSERT_EQ(adapters.size(), std::size(expected));
            for (std::size_t i = 0; i < adapters.size(); ++i) {
                SCOPED_TRACE(expected[i].name);
                EXPECT_EQ(adapters[i].name, QLatin1String(expected[i].name));
                EXPECT_EQ(adapters[i].index, expected[i].index);
                EXPECT_EQ(adapters[i].firstGateway, QLatin1String(expected[i].gateway));
                EXPECT_EQ(adapters[i].firstAddress, QLatin1String(expected[i].address));
                EXPECT_EQ(adapters[i].hardwareAddress.toHex(), QByteArray(expected[i].hardware));
            }
        },
        {.secondDefaultRoute = false});
}

TEST(NetlinkRouteTable, CreatesAHostRouteShapedLikeTheDefaultRouteAndDeletesIt) {
    NetworkNamespace::run([](NetworkNamespace& net) {
        ASSERT_TRUE(net.isolated());
        NetlinkRouteTable table;
        const std::optional<std::vector<ForwardRow>> rows = table.forwardTable();
        ASSERT_TRUE(rows && !rows->empty());
        const ForwardRow host = hostRoute("203.0.113.7", rows->front());
        const QStringList show = words("-4 route show exact 203.0.113.7/32");

        EXPECT_TRUE(table.createRoute(host));
        // A route the adapter created shows proto static, even though the shape row came from the
        // existing default route.
        EXPECT_EQ(net.ipOutput(show), QLatin1String("203.0.113.7 via 192.0.2.1 dev lan0 proto static metric 100"));
        // Creating the same row twice must fail, not silently succeed.
        EXPECT_FALSE(table.createRoute(host)) << "an identical route already exists";
        ForwardRow beside = host;
        beside.nextHop = rowAddress(NetworkNamespace::wanGateway);
        beside.interfaceIndex = net.wanIndex();
        // Same destination and metric through another gateway and link is a separate route. It is
        // deleted before the emptiness check below so that only the host route is left to test.
        EXPECT_TRUE(table.createRoute(beside)) << "the same destination and metric through another gateway";
        EXPECT_TRUE(table.deleteRoute(beside));

        EXPECT_TRUE(table.deleteRoute(host));
        EXPECT_EQ(net.ipOutput(show), QString());
        EXPECT_FALSE(table.deleteRoute(host)) << "nothing is left to delete";
    });
}

TEST(NetlinkRouteTable, DeletesEachDefaultRouteByItsGatewayAndPutsOneBack) {
    NetworkNamespace::run([](NetworkNamespace& net) {
        ASSERT_TRUE(net.isolated());
        NetlinkRouteTable table;
        const std::optional<std::vector<ForwardRow>> rows = table.forwardTable();
        ASSERT_TRUE(rows);
        std::vector<ForwardRow> defaults;
        std::copy_if(rows->begin(), rows->end(), std::back_inserter(defaults),
                     [](const ForwardRow& row) { return row.destination == 0 && row.mask == 0; });
        // The defaults are sorted by metric, so [0] is the LAN's (metric 100) and [1] the WAN's
        // (metric 200).
        ASSERT_EQ(defaults.size(), 2u);
        const QStringList show = words("-4 route show default");

        EXPECT_TRUE(table.deleteRoute(defaults[1]));
        // Only the WAN default must go: deleting has to match the gateway, not just destination
        // and metric.
        EXPECT_EQ(net.ipOutput(show), QLatin1String("default via 192.0.2.1 dev lan0 metric 100"));
        EXPECT_TRUE(table.deleteRoute(defaults[0]));
        EXPECT_EQ(net.ipOutput(show), QString());

        EXPECT_TRUE(table.createRoute(defaults[0]));
        // Putting a route back marks it proto static, unlike the original.
        EXPECT_EQ(net.ipOutput(show), QLatin1String("default via 192.0.2.1 dev lan0 proto static metric 100"));
        // One row fewer than at the start, because the WAN default is not restored.
        EXPECT_EQ(table.forwardTable()->size(), rows->size() - 1);
    });
}

// Routes the engine did not make differ in protocol and scope; a row must delete them all.
TEST(NetlinkRouteTable, DeletesRoutesWhateverMadeThem) {
    NetworkNamespace::run([](NetworkNamespace& net) {
        ASSERT_TRUE(net.isolated());
        NetlinkRouteTable table;
        const QStringList show = words("-4 route show exact 203.0.113.0/24");
        const char* const routes[] = {
            "route add 203.0.113.0/24 via 192.0.2.1 proto dhcp metric 600",
            "route add 203.0.113.0/24 dev wan0 scope global",
            "route add 203.0.113.0/24 dev lan0",
            "route add 203.0.113.0/24 dev lan0 proto kernel scope link src 192.0.2.2",
        };
        for (const char* route : routes) {
            SCOPED_TRACE(route);
            ASSERT_TRUE(net.ip(words(route)));
            const std::optional<std::vector<ForwardRow>> rows = table.forwardTable();
            ASSERT_TRUE(rows);
            const auto made = std::find_if(rows->begin(), rows->end(), [](const ForwardRow& row) {
                return row.destination == rowAddress("203.0.113.0");
            });
            ASSERT_NE(made, rows->end());

            EXPECT_TRUE(table.deleteRoute(*made));
            EXPECT_EQ(net.ipOutput(show), QString());
            // Flushed whatever the delete did, so a failed case cannot leave a route behind that
            // the next case would find.
            net.ip(words("route flush exact 203.0.113.0/24"));
        }
    });
}

struct UnknownInterfaceCase {
    const char* name;
    const char* nextHop;
    const char* link;
    friend void PrintTo(const UnknownInterfaceCase& c, std::ostream* out) { *out << c.name; }
};

class UnknownInterface : public testing::TestWithParam<UnknownInterfaceCase> {};

TEST_P(UnknownInterface, IsTakenFromTheWayToTheNextHop) {
    const UnknownInterfaceCase c = GetParam();
    NetworkNamespace::run([c](NetworkNamespace& net) {
        ASSERT_TRUE(net.isolated());
        NetlinkRouteTable table;
        // Starts from a default ForwardRow, so only the fields set below reach createRoute.
        ForwardRow row = hostRoute("203.0.113.7", {});
        row.nextHop = rowAddress(c.nextHop);
        // The test expects no link here to have this index, so createRoute and deleteRoute have to
        // find the link from the route to the next hop. The expected output names lan0 for the LAN
        // gateway and wan0 for the WAN gateway.
        row.interfaceIndex = 65540;
        row.type = 4;
        row.protocol = 3;
        row.metric1 = 10;
        const QStringList show = words("-4 route show exact 203.0.113.7/32");

        EXPECT_TRUE(table.createRoute(row));
        EXPECT_EQ(net.ipOutput(show), QStringLiteral("203.0.113.7 via %1 dev %2 proto static metric 10")
                                          .arg(QLatin1String(c.nextHop), QLatin1String(c.link)));
        // The delete is given the same unknown index and must resolve the link the same way to
        // remove the route.
        EXPECT_TRUE(table.deleteRoute(row));
        EXPECT_EQ(net.ipOutput(show), QString());
    });
}

INSTANTIATE_TEST_SUITE_P(NetlinkRouteTable, UnknownInterface,
                         testing::Values(UnknownInterfaceCase{"LanGateway", "192.0.2.1", "lan0"},
                                         UnknownInterfaceCase{"WanGateway", "198.51.100.1", "wan0"}),
                         [](const testing::TestParamInfo<UnknownInterfaceCase>& info) { return info.param.name; });

} // namespace
} // namespace qovane
