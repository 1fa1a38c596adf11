/*
 * Tests DnsManager, which picks the local adapter from the route table, records the name servers
 * it had at start-up, and writes session servers to the local and VPN adapters and later writes
 * the start-up servers back. Each Machine joins one SessionState, a FakeRouteTable and an
 * EmulatedDnsConfig under one DnsManager, and the tests read the results from state.dns and from
 * the config's recorded writes. state.dns.inForce carries the session: discovery leaves it
 * unknown, startUp sets localServers, a session write moves it to sessionServers and a restore
 * moves it back. The last two tests check EmulatedDnsConfig's scenario parsing and its writes on
 * their own.
 */
#include "tests/support/QtPrinters.h"

#include "adapters/emulated/EmulatedDnsConfig.h"
#include "core/ports/RouteTable.h"
#include "engine/common/SessionState.h"
#include "engine/network/DnsManager.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qovane {

// gtest finds this printer by argument-dependent lookup in qovane, so a failed comparison of
// Writes shows each entry as `adapter <- "servers"` instead of raw bytes.
inline void PrintTo(const EmulatedDnsConfig::Write& write, std::ostream* out) {
    *out << write.adapter.toStdString() << " <- \"" << write.servers.toStdString() << '"';
}

namespace {

using Write = EmulatedDnsConfig::Write;
using Writes = QList<Write>;

// Adapter keys shared by the fake route table and the emulated DNS settings; they only need to
// match each other.
const QString lan = QStringLiteral("{LAN}");
const QString vpn = QStringLiteral("{VPN}");
// Comma-separated, while fromDhcp below is space-separated; the tests expect both to be kept as
// given.
const QString byHand = QStringLiteral("198.51.100.1,198.51.100.2");
const QString fromDhcp = QStringLiteral("203.0.113.1 203.0.113.2");
const QString preset = QStringLiteral("8.8.8.8,8.8.4.4");

// Network byte order: the first octet is the lowest-order byte.
constexpr quint32 address(quint32 a, quint32 b, quint32 c, quint32 d) {
    // For example, address(192, 0, 2, 1) = 0xC0 | 0x00 << 8 | 0x02 << 16 | 0x01 << 24 =
    // 0x010200C0.
    return a | b << 8 | c << 16 | d << 24;
}

AdapterInfo adapter(const QString& name, const QString& firstGateway, const QString& firstAddress = {}) {
    AdapterInfo info;
    info.name = name;
    info.firstGateway = firstGateway;
    info.firstAddress = firstAddress;
    return info;
}

// Reads come from the public `rows` and `adapterList`, which tests replace per case; the route
// writes always report failure and no neighbour table is ever given.
class FakeRouteTable : public RouteTable {
public:
    std::optional<std::vector<ForwardRow>> forwardTable() const override { return rows; }
    std::optional<std::vector<NeighbourRow>> neighbourTable() const override { return std::nullopt; }
    std::vector<AdapterInfo> adapters() const override { return adapterList; }
    bool createRoute(const ForwardRow&) override { return false; }
    bool deleteRoute(const ForwardRow&) override { return false; }

    // A default route through 192.0.2.1, sorted before a host route through another router.
    std::optional<std::vector<ForwardRow>> rows = std::vector<ForwardRow>{
        {.nextHop = address(192, 0, 2, 1), .interfaceIndex = 1},
        {.destination = address(203, 0, 113, 9), .mask = ~0u, .nextHop = address(192, 0, 2, 254)},
    };
    // The LAN adapter's gateway equals the first row's next hop, and the VPN adapter's address
    // equals Machine's default clientAddress, so both adapters are found unless a test changes one
    // of them.
    std::vector<AdapterInfo> adapterList{
        adapter(lan, QStringLiteral("192.0.2.1"), QStringLiteral("192.0.2.10")),
        adapter(vpn, QString(), QStringLiteral("10.0.0.5")),
    };
};

// One machine whose local adapter has servers set by hand, and the engine over it.
struct Machine {
    // The local adapter starts with the hand-set list as its name server and the DHCP list beside
    // it; tests may overwrite this before calling startUp.
    Machine() { dns.setAdapter(lan, byHand, fromDhcp); }

    // As the program starts: discovery, then the local servers count as in force.
    void startUp() {
        // An ASSERT inside a void helper only returns from startUp, so the calling test continues
        // after a failed discovery.
        ASSERT_TRUE(engine.discoverLocalDns());
        // Discovery leaves inForce unknown, and the session methods write only from localServers,
        // so this line stands in for the program's start-up step.
        state.dns.inForce = DnsInForce::localServers;
    }

    SessionState state;
    FakeRouteTable routes;
    EmulatedDnsConfig dns;
    // The engine reads this through the lambda on every call, so a test may change it after
    // construction and the next write uses the new value.
    QString clientAddress = QStringLiteral("10.0.0.5");
    int presetRefusals = 0;
    DnsManager engine{{state.dns, routes, dns, [this] { return clientAddress; }, nullptr,
                       [this] {
                           ++presetRefusals;
                       }}};
};

// The kind is "2" when the name server was set by hand and "3" when the DHCP value is used,
// including when both are empty. Discovery itself writes nothing and does not touch inForce.
TEST(DnsManagerTest, DiscoveryFindsTheLocalAdapterAndWhereItsServersCameFrom) {
    struct Case {
        QString nameServer;
        QString dhcpNameServer;
        QString servers;
        QString kind;
    };
    const Case cases[] = {
        {byHand, fromDhcp, byHand, QStringLiteral("2")},
        {QString(), fromDhcp, fromDhcp, QStringLiteral("3")},
        {QString(), QString(), QString(), QStringLiteral("3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameServer.toStdString());
        Machine machine;
        machine.dns.setAdapter(lan, c.nameServer, c.dhcpNameServer);
        EXPECT_TRUE(machine.engine.discoverLocalDns());
        EXPECT_EQ(machine.engine.startupGateway(), QStringLiteral("192.0.2.1"));
        EXPECT_EQ(machine.state.dns.localAdapterKey, lan);
        EXPECT_EQ(machine.state.dns.localServers, c.servers);
        EXPECT_EQ(machine.state.dns.localKind, c.kind);
        EXPECT_EQ(machine.state.dns.inForce, DnsInForce::unknown);
        EXPECT_TRUE(machine.dns.writes().isEmpty());
    }
}

// "longer" starts with the gateway's text and "reversed" has its octets in reverse order, yet
// neither matches, so the match is exact. Of the two exact matches, only the first is taken.
TEST(DnsManagerTest, LocalAdapterIsTheFirstWhoseGatewayIsExactlyTheFirstRoutesNextHop) {
    Machine machine;
    machine.routes.adapterList = {
        adapter(QStringLiteral("longer"), QStringLiteral("192.0.2.10")),
        adapter(QStringLiteral("reversed"), QStringLiteral("1.2.0.192")),
        adapter(QStringLiteral("first"), QStringLiteral("192.0.2.1")),
        adapter(QStringLiteral("second"), QStringLiteral("192.0.2.1")),
    };
    // Only "first" has DNS settings, so reading the servers works only if that adapter was chosen.
    machine.dns.setAdapter(QStringLiteral("first"), byHand);
    ASSERT_TRUE(machine.engine.discoverLocalDns());
    EXPECT_EQ(machine.state.dns.localAdapterKey, QStringLiteral("first"));
    EXPECT_EQ(machine.state.dns.localServers, byHand);
}

// The adapter is still picked from the route table, but with no settings to open, discovery
// reports success and keeps the earlier servers while clearing the kind.
TEST(DnsManagerTest, SettingsThatCannotBeOpenedLeaveTheServersUnread) {
    Machine machine;
    machine.dns.removeAdapter(lan);
    machine.state.dns.localServers = QStringLiteral("earlier");
    EXPECT_TRUE(machine.engine.discoverLocalDns());
    EXPECT_EQ(machine.state.dns.localAdapterKey, lan);
    EXPECT_EQ(machine.state.dns.localServers, QStringLiteral("earlier"));
    EXPECT_TRUE(machine.state.dns.localKind.isEmpty());
}

TEST(DnsManagerTest, WithoutALocalAdapterASessionWritesNothing) {
    Machine machine;
    machine.routes.adapterList.front().firstGateway = QStringLiteral("192.0.2.254");
    machine.startUp();
    EXPECT_EQ(machine.engine.startupGateway(), QStringLiteral("192.0.2.1"));
    EXPECT_TRUE(machine.state.dns.localAdapterKey.isEmpty());
    EXPECT_TRUE(machine.state.dns.localServers.isEmpty());
    EXPECT_TRUE(machine.state.dns.localKind.isEmpty());

    // With no client address, the VPN adapter is not found either, so no adapter can be written.
    machine.clientAddress.clear();
    machine.state.dns.presetServers = preset;
    // With no adapter to write, apply and restore both report success and still move inForce,
    // while nothing is written.
    EXPECT_TRUE(machine.engine.applySessionDns());
    EXPECT_EQ(machine.state.dns.inForce, DnsInForce::sessionServers);
    EXPECT_TRUE(machine.engine.restoreLocalDns());
    EXPECT_EQ(machine.state.dns.inForce, DnsInForce::localServers);
    EXPECT_TRUE(machine.dns.writes().isEmpty());
}

// An unreadable table and an empty one fail alike: there is no first row to take a gateway from.
TEST(DnsManagerTest, DiscoveryFailsWithoutAForwardTableAndTheSessionsLeaveDnsAlone) {
    const std::optional<std::vector<ForwardRow>> tables[] = {std::nullopt, std::vector<ForwardRow>{}};
    for (const auto& table : tables) {
        SCOPED_TRACE(table ? "empty table" : "unreadable table");
        Machine machine;
        machine.routes.rows = table;
        EXPECT_FALSE(machine.engine.discoverLocalDns());
        EXPECT_TRUE(machine.engine.startupGateway().isEmpty());
        EXPECT_TRUE(machine.state.dns.localAdapterKey.isEmpty());

        machine.state.dns.presetServers = preset;
        // startUp is not called here, so inForce stays unknown and the session methods skip their
        // writes.
        machine.engine.applySessionDns();
        machine.engine.restoreLocalDns();
        EXPECT_EQ(machine.state.dns.inForce, DnsInForce::unknown);
        EXPECT_TRUE(machine.dns.writes().isEmpty());
    }
}

// An empty text returns true without writing, whether or not the local servers were in force.
TEST(DnsManagerTest, AnEmptyServerTextChangesNothingNotEvenTheState) {
    for (const DnsInForce before : {DnsInForce::unknown, DnsInForce::localServers}) {
        Machine machine;
        machine.startUp();
        machine.state.dns.inForce = before;
        EXPECT_TRUE(machine.engine.setLocalDns(QString()));
        EXPECT_TRUE(machine.engine.setVpnDns(QString()));
        EXPECT_EQ(machine.state.dns.inForce, before);
        EXPECT_TRUE(machine.dns.writes().isEmpty());
    }
}

// "aa" is written as an empty value, which clears the setting. Any other text is written as given,
// with no splitting or clean-up of spaces and commas.
TEST(DnsManagerTest, WritesTheTextUnchangedAndClearsForAa) {
    struct Case {
        QString argument;
        QString written;
    };
    const Case cases[] = {
        {QStringLiteral("aa"), QString()},
        {preset, preset},
        {QStringLiteral("a b,,c"), QStringLiteral("a b,,c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        Machine machine;
        machine.startUp();
        // A direct local write also marks the session servers as in force.
        EXPECT_TRUE(machine.engine.setLocalDns(c.argument));
        EXPECT_EQ(machine.state.dns.inForce, DnsInForce::sessionServers);
        EXPECT_TRUE(machine.engine.setVpnDns(c.argument));
        EXPECT_EQ(machine.dns.writes(), (Writes{{lan, c.written}, {vpn, c.written}}));
        EXPECT_EQ(machine.dns.nameServer(lan), c.written);
    }
}

TEST(DnsManagerTest, VpnAdapterIsTheOneWhoseAddressIsExactlyTheClientAddress) {
    struct Case {
        QString clientAddress;
        Writes writes;
    };
    const QString longer = QStringLiteral("{VPN51}");
    const Case cases[] = {
        {QStringLiteral("10.0.0.5"), {{vpn, preset}}},
        {QStringLiteral("10.0.0.51"), {{longer, preset}}},
        {QStringLiteral("10.0.0.50"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientAddress.toStdString());
        Machine machine;
        machine.routes.adapterList.insert(machine.routes.adapterList.begin() + 1,
                                          adapter(longer, QString(), QStringLiteral("10.0.0.51")));
        machine.startUp();
        machine.clientAddress = c.clientAddress;
        EXPECT_TRUE(machine.engine.setVpnDns(preset));
        EXPECT_EQ(machine.dns.writes(), c.writes);
        EXPECT_EQ(machine.state.dns.inForce, DnsInForce::sessionServers);
    }
}

// Only the combination of localServers in force and a non-empty preset writes, and every case
// still returns true.
TEST(DnsManagerTest, SessionDnsNeedsTheLocalServersInForceAndAPreset) {
    struct Case {
        DnsInForce state;
        QString preset;
        Writes writes;
    };
    const Case cases[] = {
        {DnsInForce::localServers, preset, {{lan, preset}, {vpn, preset}}},
        {DnsInForce::localServers, QString(), {}},
        {DnsInForce::sessionServers, preset, {}},
        {DnsInForce::unknown, preset, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::number(int(c.state)) + QLatin1Char('/') + c.preset).toStdString());
        Machine machine;
        machine.startUp();
        machine.state.dns.inForce = c.state;
        machine.state.dns.presetServers = c.preset;
        EXPECT_TRUE(machine.engine.applySessionDns());
        EXPECT_EQ(machine.dns.writes(), c.writes);
    }
}

// The restore writes only to the local adapter. A second restore finds localServers already in
// force and writes nothing, so the count stays at one.
TEST(DnsManagerTest, SessionEndGivesTheLocalAdapterBackWhatItHadAtStartUp) {
    struct Case {
        QString nameServer;
        QString restored;
    };
    // Servers that came from DHCP are not pinned by hand at the end: the value is cleared.
    const Case cases[] = {{byHand, byHand}, {QString(), QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameServer.toStdString());
        Machine machine;
        machine.dns.setAdapter(lan, c.nameServer, fromDhcp);
        machine.startUp();
        machine.state.dns.presetServers = preset;
        ASSERT_TRUE(machine.engine.applySessionDns());
        // Clears the session's writes so that only the restore's writes are compared.
        machine.dns.clearWrites();

        EXPECT_TRUE(machine.engine.restoreLocalDns());
        EXPECT_EQ(machine.dns.writes(), (Writes{{lan, c.restored}}));
        EXPECT_EQ(machine.dns.nameServer(lan), c.restored);
        EXPECT_EQ(machine.state.dns.inForce, DnsInForce::localServers);

        EXPECT_TRUE(machine.engine.restoreLocalDns());
        EXPECT_EQ(machine.dns.writes().size(), 1);
    }
}

// With no preset, the whole session writes nothing yet still ends with the local servers in force.
TEST(DnsManagerTest, DefaultDnsWritesNothingAcrossASession) {
    Machine machine;
    machine.startUp();
    EXPECT_TRUE(machine.engine.applySessionDns());
    EXPECT_TRUE(machine.engine.restoreLocalDns());
    EXPECT_EQ(machine.state.dns.inForce, DnsInForce::localServers);
    EXPECT_TRUE(machine.dns.writes().isEmpty());
}

// The restore puts the start-up list back each time, so the second session finds localServers in
// force and writes the same three entries.
TEST(DnsManagerTest, EverySessionAppliesThePresetAgain) {
    Machine machine;
    machine.startUp();
    machine.state.dns.presetServers = preset;
    for (int session = 0; session < 2; ++session) {
        machine.dns.clearWrites();
        ASSERT_TRUE(machine.engine.applySessionDns());
        ASSERT_TRUE(machine.engine.restoreLocalDns());
        EXPECT_EQ(machine.dns.writes(), (Writes{{lan, preset}, {vpn, preset}, {lan, byHand}}));
    }
}

TEST(DnsManagerTest, ARefusedWriteStopsAndLeavesTheStateForALaterRestore) {
    Machine machine;
    machine.startUp();
    machine.state.dns.presetServers = preset;
    machine.dns.setRefuseWrites(true);
    // The first refused write stops the session: a single refused write means the VPN write was
    // never tried, and inForce keeps its old value.
    EXPECT_FALSE(machine.engine.applySessionDns());
    EXPECT_EQ(machine.dns.refusedWrites(), 1);
    EXPECT_EQ(machine.state.dns.inForce, DnsInForce::localServers);

    machine.dns.setRefuseWrites(false);
    ASSERT_TRUE(machine.engine.applySessionDns());
    machine.dns.setRefuseWrites(true);
    // A refused restore leaves sessionServers in force, so the next restore tries again and
    // succeeds.
    EXPECT_FALSE(machine.engine.restoreLocalDns());
    EXPECT_EQ(machine.state.dns.inForce, DnsInForce::sessionServers);

    machine.dns.setRefuseWrites(false);
    EXPECT_TRUE(machine.engine.restoreLocalDns());
    EXPECT_EQ(machine.dns.nameServer(lan), byHand);
    EXPECT_EQ(machine.state.dns.inForce, DnsInForce::localServers);
}

// A preset the system will not take (a refused write, a hand-typed list the adapter rejects)
// is told, once for the session, and a session that takes it tells nothing.
TEST(DnsManagerTest, ARefusedPresetIsToldOncePerSession) {
    const struct {
        const char* what;
        QString clientAddress;
    } cases[] = {
        {"both adapters", QStringLiteral("10.0.0.5")},
        {"local adapter only", QString()},
    };
    // With no client address, only the local write is tried and refused. Both cases must give
    // exactly one notice.
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.what);
        Machine machine;
        machine.clientAddress = refused.clientAddress;
        machine.startUp();
        machine.state.dns.presetServers = preset;
        machine.dns.setRefuseWrites(true);
        EXPECT_FALSE(machine.engine.applySessionDns());
        EXPECT_EQ(machine.presetRefusals, 1);

        machine.dns.setRefuseWrites(false);
        // The successful session and its restore after the refusal add no further notices.
        ASSERT_TRUE(machine.engine.applySessionDns());
        ASSERT_TRUE(machine.engine.restoreLocalDns());
        EXPECT_EQ(machine.presetRefusals, 1);
    }
}

// With no scenario, the adapter is "eth0" with the default servers. A [lan] section sets the
// adapter and its values, and an empty "nameserver =" gives an empty string, not nullopt. Other
// sections are ignored, and an unknown adapter has no settings.
TEST(EmulatedDnsConfigTest, ScenarioLanSectionWithDefaults) {
    struct Case {
        QString ini;
        QString adapter;
        QString nameServer;
        QString dhcpNameServer;
    };
    const QString defaultServers = QStringLiteral("192.0.2.53,192.0.2.54");
    const Case cases[] = {
        {QString(), QStringLiteral("eth0"), defaultServers, QString()},
        {QStringLiteral("[lan]\nadapter = wlan0\nnameserver =\ndhcp_nameserver = 192.0.2.1\n"), QStringLiteral("wlan0"),
         QString(), QStringLiteral("192.0.2.1")},
        {QStringLiteral("[line]\nadapter = ppp0\nnameserver = 192.0.2.9\n"), QStringLiteral("eth0"), defaultServers,
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini.toStdString());
        const EmulatedDnsConfig dns = EmulatedDnsConfig::fromScenario(c.ini);
        EXPECT_EQ(dns.nameServer(c.adapter), c.nameServer);
        EXPECT_EQ(dns.dhcpNameServer(c.adapter), c.dhcpNameServer);
        EXPECT_EQ(dns.nameServer(QStringLiteral("other")), std::nullopt);
    }
}

// A write to an adapter with no settings creates them, leaving the DHCP value empty rather than
// missing.
TEST(EmulatedDnsConfigTest, AWriteCreatesMissingSettings) {
    EmulatedDnsConfig dns;
    EXPECT_EQ(dns.nameServer(lan), std::nullopt);
    EXPECT_TRUE(dns.setNameServer(lan, preset));
    EXPECT_EQ(dns.nameServer(lan), preset);
    EXPECT_EQ(dns.dhcpNameServer(lan), QString());
}

} // namespace
} // namespace qovane
