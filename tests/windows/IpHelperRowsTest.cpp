/*
 * Tests the conversions between IP Helper structures and the program's ForwardRow, NeighbourRow
 * and AdapterInfo values, and the reverse conversion used when deleting a route. Addresses stay in
 * the stored network byte order, and routeValueToText and routeValueFromText convert them to and
 * from dotted text. Further tests cover the two-call table read that measures a buffer before
 * filling it, the sort order of forward rows, the '|'-separated listing lines built from rows, and
 * the choice of interface index for a new route. Expected addresses come from inet_addr rather
 * than the code under test.
 */
#include "adapters/windows/IpHelperRows.h"
#include "core/ports/RouteAddress.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace qovane {
namespace {

// Winsock's own reading of a dotted address, in the byte order IP Helper uses: a source for
// the expected values that does not share the code under test.
DWORD address(const char* dotted) {
    return inet_addr(dotted);
}

// Every field the arguments do not set stays zero, so the byte-for-byte round trip compares known
// contents.
MIB_IPFORWARDROW mibRow(const char* destination, const char* mask, const char* nextHop, DWORD interfaceIndex,
                        DWORD type, DWORD protocol, DWORD metric1) {
    MIB_IPFORWARDROW row{};
    row.dwForwardDest = address(destination);
    row.dwForwardMask = address(mask);
    row.dwForwardNextHop = address(nextHop);
    row.dwForwardIfIndex = interfaceIndex;
    row.dwForwardType = type;
    row.dwForwardProto = protocol;
    row.dwForwardMetric1 = metric1;
    // Windows reports the metrics it does not use as -1.
    row.dwForwardMetric2 = row.dwForwardMetric3 = row.dwForwardMetric4 = row.dwForwardMetric5 =
        MIB_IPROUTE_METRIC_UNUSED;
    return row;
}

TEST(IpHelperRowsTest, ForwardRowsKeepEveryFieldAndTheByteOrderBothWays) {
    struct Case {
        const char* name;
        MIB_IPFORWARDROW mib;
        const char* destination;
        const char* mask;
        const char* nextHop;
    };
    // Policy, age, next-hop AS and metric5 get non-default values, so a conversion that dropped
    // any of them would fail the round trip.
    MIB_IPFORWARDROW everyField = mibRow("203.0.113.7", "255.255.255.255", "192.168.1.1", 11, 4, 3, 35);
    everyField.dwForwardPolicy = 7;
    everyField.dwForwardAge = 86400;
    everyField.dwForwardNextHopAS = 64512;
    everyField.dwForwardMetric5 = 5;
    const Case cases[] = {
        {"default route", mibRow("0.0.0.0", "0.0.0.0", "192.168.1.1", 11, 4, 3, 25), "0.0.0.0", "0.0.0.0",
         "192.168.1.1"},
        {"on-link network, next hop is the own address",
         mibRow("192.168.1.0", "255.255.255.0", "192.168.1.23", 11, 3, 2, 281), "192.168.1.0", "255.255.255.0",
         "192.168.1.23"},
        {"odd mask and high octets", mibRow("172.16.0.0", "255.240.0.0", "10.250.251.252", 65540, 3, 3, 0),
         "172.16.0.0", "255.240.0.0", "10.250.251.252"},
        {"policy, age, AS and the last metric", everyField, "203.0.113.7", "255.255.255.255", "192.168.1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ForwardRow row = forwardRowFromMib(c.mib);
        EXPECT_EQ(routeValueToText(row.destination), QLatin1String(c.destination));
        EXPECT_EQ(routeValueToText(row.mask), QLatin1String(c.mask));
        EXPECT_EQ(routeValueToText(row.nextHop), QLatin1String(c.nextHop));
        // Parsing the dotted text must give the same stored value as inet_addr, which checks
        // routeValueFromText's byte order.
        EXPECT_EQ(row.destination, routeValueFromText(QLatin1String(c.destination)));
        EXPECT_EQ(row.interfaceIndex, c.mib.dwForwardIfIndex);
        EXPECT_EQ(row.type, c.mib.dwForwardType);
        EXPECT_EQ(row.protocol, c.mib.dwForwardProto);
        EXPECT_EQ(row.metric1, c.mib.dwForwardMetric1);
        EXPECT_EQ(row.policy, c.mib.dwForwardPolicy);
        EXPECT_EQ(row.age, c.mib.dwForwardAge);
        EXPECT_EQ(row.nextHopAs, c.mib.dwForwardNextHopAS);
        EXPECT_EQ(row.metric2, c.mib.dwForwardMetric2);
        EXPECT_EQ(row.metric5, c.mib.dwForwardMetric5);
        // Deleting a route hands back the row as it was read, so nothing may change on the way.
        const MIB_IPFORWARDROW back = mibFromForwardRow(row);
        // A byte-for-byte comparison, so any field that is changed, dropped or reordered by either
        // conversion fails here.
        EXPECT_EQ(std::memcmp(&back, &c.mib, sizeof back), 0);
    }
}

TEST(IpHelperRowsTest, NeighbourRowsKeepAddressAndInterface) {
    MIB_IPNETROW mib{};
    // Only the address and the interface index are checked; the type is set but not compared.
    mib.dwAddr = address("192.168.1.1");
    mib.dwIndex = 11;
    mib.dwType = MIB_IPNET_TYPE_DYNAMIC;
    const NeighbourRow row = neighbourRowFromMib(mib);
    EXPECT_EQ(routeValueToText(row.address), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(row.interfaceIndex, 11u);
}

IP_ADAPTER_INFO adapterMib(const char* name, DWORD index, const char* gateway, const char* ipAddress,
                           const QByteArray& mac) {
    IP_ADAPTER_INFO mib{};
    // The structure is zeroed first, so strings shorter than their field end in a NUL.
    std::strncpy(mib.AdapterName, name, sizeof mib.AdapterName);
    mib.Index = index;
    std::strncpy(mib.GatewayList.IpAddress.String, gateway, sizeof mib.GatewayList.IpAddress.String);
    std::strncpy(mib.IpAddressList.IpAddress.String, ipAddress, sizeof mib.IpAddressList.IpAddress.String);
    mib.AddressLength = UINT(mac.size());
    // At most sizeof Address bytes are copied, but AddressLength keeps the given size, which lets
    // a case claim more than the array holds.
    std::memcpy(mib.Address, mac.constData(), std::size_t(std::min<qsizetype>(mac.size(), sizeof mib.Address)));
    return mib;
}

TEST(IpHelperRowsTest, AdaptersGiveNameIndexAddressesAndHardwareAddress) {
    const char* const guid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
    const QByteArray mac = QByteArray::fromHex("001a2b3c4d5e");
    struct Case {
        const char* name;
        IP_ADAPTER_INFO mib;
        const char* gateway;
        const char* address;
        QByteArray hardwareAddress;
    };
    IP_ADAPTER_INFO longAddress = adapterMib(guid, 7, "192.168.1.1", "192.168.1.23", mac);
    longAddress.AddressLength = 200; // more than the array holds
    const Case cases[] = {
        {"gateway and address", adapterMib(guid, 11, "192.168.1.1", "192.168.1.23", mac), "192.168.1.1", "192.168.1.23",
         mac},
        {"0.0.0.0 stands for none", adapterMib(guid, 12, "0.0.0.0", "0.0.0.0", mac), "", "", mac},
        {"empty fields", adapterMib(guid, 13, "", "", QByteArray()), "", "", QByteArray()},
        {"a length beyond the array reads the array", longAddress, "192.168.1.1", "192.168.1.23",
         QByteArray(reinterpret_cast<const char*>(longAddress.Address), MAX_ADAPTER_ADDRESS_LENGTH)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdapterInfo adapter = adapterInfoFromMib(c.mib);
        EXPECT_EQ(adapter.name, QLatin1String(guid));
        EXPECT_EQ(adapter.index, quint32(c.mib.Index));
        EXPECT_EQ(adapter.firstGateway, QLatin1String(c.gateway));
        EXPECT_EQ(adapter.firstAddress, QLatin1String(c.address));
        EXPECT_EQ(adapter.hardwareAddress, c.hardwareAddress);
    }
}

TEST(IpHelperRowsTest, AdapterNameThatFillsItsFieldWithoutTerminatorStaysInside) {
    IP_ADAPTER_INFO mib = adapterMib("", 1, "", "", QByteArray());
    // Description follows AdapterName in the structure. Filling it with 'B' makes any read past an
    // unterminated name show up as extra characters.
    std::memset(mib.AdapterName, 'A', sizeof mib.AdapterName);
    std::memset(mib.Description, 'B', sizeof mib.Description);
    // Exactly sizeof AdapterName 'A' characters are expected, so the read must stop at the field's
    // end.
    EXPECT_EQ(adapterInfoFromMib(mib).name, QString(qsizetype(sizeof mib.AdapterName), QLatin1Char('A')));
}

// A stand-in for one of IP Helper's table functions: call i answers results[i] and, when that
// says the buffer is too small, reports needs[i] as the size.
struct ScriptedRead {
    // results[i] and needs[i] script the answer to call i. withBuffer records whether each call
    // passed a buffer, and its size is the number of calls made.
    std::vector<DWORD> results;
    std::vector<ULONG> needs;
    std::vector<bool> withBuffer;

    DWORD operator()(std::byte* buffer, ULONG* size) {
        // The call's index is taken from the history before the current call is recorded.
        const std::size_t call = withBuffer.size();
        withBuffer.push_back(buffer != nullptr);
        // A call beyond the script fails, which would show up as an extra entry in withBuffer.
        if (call >= results.size())
            return ERROR_GEN_FAILURE;
        if (results[call] == ERROR_INSUFFICIENT_BUFFER) {
            *size = needs[call];
        } else if (results[call] == NO_ERROR && (!buffer || *size < needs[call])) {
            return ERROR_GEN_FAILURE; // a real function would have overrun
        }
        return results[call];
    }
};

TEST(IpHelperRowsTest, TwoCallTableReadMeasuresThenFillsAndMeasuresAgainWhenTheTableGrew) {
    constexpr DWORD tooSmall = ERROR_INSUFFICIENT_BUFFER;
    struct Case {
        const char* name;
        std::vector<DWORD> results;
        std::vector<ULONG> needs;
        bool noDataIsEmpty;
        std::optional<std::size_t> bytes; // nothing: the table cannot be read
        std::size_t calls;
    };
    const Case cases[] = {
        {"measured, then filled", {tooSmall, NO_ERROR}, {64, 64}, false, 64, 2},
        {"grew once between the calls", {tooSmall, tooSmall, NO_ERROR}, {64, 80, 80}, false, 80, 3},
        {"keeps growing",
         {tooSmall, tooSmall, tooSmall, tooSmall, tooSmall},
         {64, 80, 96, 112, 128},
         false,
         std::nullopt,
         5},
        {"first call fails otherwise", {ERROR_ACCESS_DENIED}, {0}, false, std::nullopt, 1},
        {"second call fails", {tooSmall, ERROR_NOT_SUPPORTED}, {64, 64}, false, std::nullopt, 2},
        {"no rows, where that is a table", {ERROR_NO_DATA}, {0}, true, 0, 1},
        {"no rows, where that is no table", {ERROR_NO_DATA}, {0}, false, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRead read{c.results, c.needs, {}};
        // std::ref makes the reader call this very object, so its withBuffer history is visible
        // here rather than in a copy. The second argument is the result code that means the buffer
        // was too small.
        const auto buffer = readIpHelperTable(std::ref(read), tooSmall, c.noDataIsEmpty);
        EXPECT_EQ(buffer ? std::optional<std::size_t>(buffer->size()) : std::nullopt, c.bytes);
        EXPECT_EQ(read.withBuffer.size(), c.calls);
        ASSERT_FALSE(read.withBuffer.empty());
        EXPECT_FALSE(read.withBuffer.front()) << "the first call only measures";
    }
}

// Only the destination, next hop and metric1 are set; other fields keep ForwardRow's defaults.
ForwardRow row(const char* destination, quint32 metric, const char* nextHop = "192.0.2.1") {
    ForwardRow result;
    result.destination = address(destination);
    result.nextHop = address(nextHop);
    result.metric1 = metric;
    return result;
}

TEST(IpHelperRowsTest, SortingOrdersByDottedDestinationThenMetricAndKeepsTiesInPlace) {
    // 2.1.0.0 is the lower value as stored (its first octet is the low byte), so a sort on the
    // stored value would put it before 1.2.0.0.
    std::vector<ForwardRow> rows = {row("2.1.0.0", 1),
                                    row("0.0.0.0", 50),
                                    row("1.2.0.0", 1),
                                    row("255.255.255.255", 1),
                                    row("0.0.0.0", 10, "192.0.2.5"),
                                    row("0.0.0.0", 50, "192.0.2.9"),
                                    row("192.0.2.0", 1)};
    sortForwardRows(rows);
    QStringList order;
    for (const ForwardRow& sorted : rows)
        order.append(routeValueToText(sorted.destination) + QLatin1Char('/') + QString::number(sorted.metric1) +
                     QLatin1Char('/') + routeValueToText(sorted.nextHop));
    EXPECT_EQ(order, (QStringList{"0.0.0.0/10/192.0.2.5", "0.0.0.0/50/192.0.2.1", "0.0.0.0/50/192.0.2.9",
                                  "1.2.0.0/1/192.0.2.1", "2.1.0.0/1/192.0.2.1", "192.0.2.0/1/192.0.2.1",
                                  "255.255.255.255/1/192.0.2.1"}));
}

TEST(IpHelperRowsTest, ListingRowsCarryTheDottedAddresses) {
    ForwardRow forward = row("0.0.0.0", 25, "192.168.1.1");
    forward.mask = 0;
    forward.interfaceIndex = 11;
    forward.type = 4;
    forward.protocol = 3;
    // Each address is written with every octet right-aligned to three characters. The fields are
    // destination, mask, next hop, interface, type, a 0, protocol and metric1, joined by '|'.
    const QString line = routeListingLine(routeListingRow(forward));
    EXPECT_EQ(line, QStringLiteral("  0.  0.  0.  0|  0.  0.  0.  0|192.168.  1.  1|11|4|0|3|25"));

    const AdapterInfo adapter{QStringLiteral("{GUID}"), 11, QStringLiteral("192.168.1.1"),
                              QStringLiteral("192.168.1.23"), QByteArray::fromHex("001a2b3c4d5e")};
    // The adapter line holds the index, a 0, the hardware address as upper-case dash-separated
    // hex, a 0, the padded gateway and the name. The first address does not appear in it.
    EXPECT_EQ(adapterListingLine(adapterListingRow(adapter)),
              QStringLiteral("11|0|00-1A-2B-3C-4D-5E|0|192.168.  1.  1|{GUID}"));
}

// The requested index is kept when that interface exists. Only a missing index is replaced, and
// only by the interface that reaches the next hop when there is one and the next hop is not
// 0.0.0.0. Otherwise the requested index stays.
TEST(IpHelperRowsTest, RouteInterfaceFallsBackToTheOneReachingTheNextHopOnlyWhenMissing) {
    struct Case {
        const char* name;
        quint32 index;
        const char* nextHop;
        bool exists;
        std::optional<quint32> reaching;
        quint32 expected;
    };
    const Case cases[] = {
        {"existing interface is kept", 11, "192.168.1.1", true, 4, 11},
        {"missing interface, next hop reachable", 65540, "192.168.1.1", false, 4, 4},
        {"missing interface, no way to the next hop", 65540, "192.168.1.1", false, std::nullopt, 65540},
        {"missing interface, no next hop to go by", 65540, "0.0.0.0", false, 4, 65540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForwardRow request = row("203.0.113.7", 1, c.nextHop);
        request.interfaceIndex = c.index;
        EXPECT_EQ(interfaceForRoute(request, c.exists, c.reaching), c.expected);
    }
}

} // namespace
} // namespace qovane
