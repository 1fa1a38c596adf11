/*
 * Checks that the journal kept by RouteEngine and DnsManager lets recoverNetwork put routes and
 * DNS back after the client dies at any moment. A Machine holds the emulated route table and DNS
 * config that outlive each run. A Client wires a fresh SessionState, NetworkJournal, RouteEngine
 * and DnsManager to them, and destroying it without exit() stands for a crash. Recovery then runs
 * against the journal file, and the machine must match how it was before the client started.
 * CrashEveryStep sits between the client and the machine and recovers a copy of the machine just
 * before and just after each route or DNS write, while the clean-exit cases check that nothing is
 * left to recover.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/RouteTableUnderTest.h"

#include "adapters/emulated/EmulatedDnsConfig.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "core/ports/RouteAddress.h"
#include "engine/common/SessionState.h"
#include "engine/network/DnsManager.h"
#include "engine/network/NetworkJournal.h"
#include "engine/network/RouteEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace qovane {
namespace {

const QString lan = QStringLiteral("eth0");
const QString vpn = QStringLiteral("ppp0");
const QString vpnAddress = QStringLiteral("10.0.0.5");
const QString localServers = QStringLiteral("192.0.2.53,192.0.2.54");
const QString sessionServers = QStringLiteral("9.9.9.9,149.112.112.112");
const QString lineName = QStringLiteral("line.example.net");
const QString lineAddress = QStringLiteral("198.51.100.7");

// The computer the client runs on: it outlives every run of the client. Its LAN has a default
// route through 192.0.2.1 on eth0, and a dial-up adapter waits for the client's connection.
struct Machine {
    // The LAN adapter starts with the given servers; the dial-up adapter is registered with index
    // 9 and the VPN address.
    explicit Machine(const QString& servers = localServers) {
        dns.setAdapter(lan, servers);
        routes.addAdapter({vpn, 9, QString(), vpnAddress, QByteArray()});
    }

    // Another program's tunnel with a default route of its own.
    ForwardRow addForeignDefaultRoute() {
        // The new adapter's route is found by its index; the dereference expects addVpnAdapter to
        // have added at least one row for it.
        const quint32 index = routes.addVpnAdapter(QStringLiteral("tun9"), QStringLiteral("203.0.113.9"));
        return *std::find_if(routes.rows().begin(), routes.rows().end(),
                             [index](const ForwardRow& row) { return row.interfaceIndex == index; });
    }

    // The client's connection went with it.
    void dropConnection() { dns.removeAdapter(vpn); }

    // An empty scenario gives the emulation's own default table; crashHere copies a whole Machine,
    // so both members must stay copyable.
    EmulatedRouteTable routes = EmulatedRouteTable::fromScenario(QString());
    EmulatedDnsConfig dns;
};

// One run of the client with the lockout and a DNS preset on; destroying it before exit() is
// a crash.
struct Client {
    // The state is filled in before the engine and the DNS manager are built, and journal is
    // initialised first because both are handed its address.
    Client(RouteTable& routes, DnsConfig& dns, const QString& journalPath) : journal(journalPath) {
        state.panel.lockout = true;
        state.service.bypassHostIp = QStringLiteral("203.0.113.80");
        state.dns.presetServers = sessionServers;
        engine = std::make_unique<RouteEngine>(RouteContext{state, routes, {}, resolve, &journal});
        dnsManager = std::make_unique<DnsManager>(
            DnsManagerContext{state.dns, routes, dns, [] { return vpnAddress; }, &journal});
        // Only when discovery succeeds does the client start with local servers marked as in
        // force.
        if (dnsManager->discoverLocalDns())
            state.dns.inForce = DnsInForce::localServers;
    }

    // Resolves only lineName, to lineAddress; any other name gets an empty address and false.
    static bool resolve(const QString& name, QString& address) {
        address = name == lineName ? lineAddress : QString();
        return !address.isEmpty();
    }

    void connect() {
        engine->preparePreDialRoutes(lineName);
        dnsManager->applySessionDns();
    }
    // endSession undoes one session and leaves the client running; exit is the client's own
    // shutdown, and destroying a Client without it is what these tests treat as a crash.
    void endSession() {
        engine->removeSessionRoutes();
        dnsManager->restoreLocalDns();
    }
    void exit() {
        engine->removeRoutesAtExit();
        dnsManager->restoreLocalDns();
    }

    SessionState state;
    NetworkJournal journal;
    std::unique_ptr<RouteEngine> engine;
    std::unique_ptr<DnsManager> dnsManager;
};

class EngineCrashRecoveryTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // dir is declared first, so it already exists when the path is built; the state subdirectory
    // does not exist in the fresh temporary directory.
    const QString journalPath = dir.filePath(QStringLiteral("state/network.journal"));
};

struct CrashCase {
    const char* name;
    std::function<void(Client&)> run;
    // Only routesCreated, routesDeleted and dnsRestored are compared with expected; failures must
    // be zero in every case.
    RecoveryReport expected;
};

// Prints only the name, so a failure message shows which moment was tested.
void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.name;
}

class CrashPointTest : public EngineCrashRecoveryTest, public testing::WithParamInterface<CrashCase> {};

TEST_P(CrashPointTest, TheNextStartPutsTheNetworkBackAsItWas) {
    Machine machine;
    const ForwardRow foreign = machine.addForeignDefaultRoute();
    // The snapshot is taken after the foreign route exists, so recovery must bring that route back
    // as well as the client's own.
    const auto before = machine.routes.rows();
    {
        // Leaving this scope destroys the client without exit(), which is the crash.
        Client client(machine.routes, machine.dns, journalPath);
        GetParam().run(client);
    }
    machine.dropConnection();
    // Earlier writes are cleared so that only the writes made by recovery are checked, and each of
    // those must target the LAN adapter.
    machine.dns.clearWrites();

    const RecoveryReport report = recoverNetwork(journalPath, machine.routes, machine.dns);

    EXPECT_EQ(machine.routes.rows(), before);
    EXPECT_TRUE(std::find(machine.routes.rows().begin(), machine.routes.rows().end(), foreign) !=
                machine.routes.rows().end());
    EXPECT_EQ(machine.dns.nameServer(lan).value_or(QStringLiteral("<none>")), localServers);
    EXPECT_TRUE(std::all_of(machine.dns.writes().begin(), machine.dns.writes().end(),
                            [](const EmulatedDnsConfig::Write& write) { return write.adapter == lan; }));
    EXPECT_EQ(report.routesCreated, GetParam().expected.routesCreated);
    EXPECT_EQ(report.routesDeleted, GetParam().expected.routesDeleted);
    EXPECT_EQ(report.dnsRestored, GetParam().expected.dnsRestored);
    EXPECT_EQ(report.failures, 0);
    // A full recovery leaves no journal file behind.
    EXPECT_FALSE(QFileInfo::exists(journalPath));
}

// Both default routes come back; the bypass, DNS-server and line host routes go.
INSTANTIATE_TEST_SUITE_P(
    Moments, CrashPointTest,
    testing::Values(CrashCase{"DuringTheSession", [](Client& client) { client.connect(); }, {0, 2, 4, 1, 0}},
                    CrashCase{"AfterTheSession",
                              [](Client& client) {
                                  client.connect();
                                  client.endSession();
                              },
                              {0, 2, 1, 0, 0}},
                    CrashCase{"DuringTheNextSession",
                              [](Client& client) {
                                  client.connect();
                                  client.endSession();
                                  client.connect();
                              },
                              {0, 2, 4, 1, 0}},
                    CrashCase{"BeforeAnySession", [](Client&) {}, {0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

// lockout and dnsPreset choose what a session changes; sessionEndedFirst chooses whether
// endSession runs before exit.
struct CleanExitCase {
    const char* name;
    bool lockout;
    bool sessionEndedFirst;
    bool dnsPreset;
};

void PrintTo(const CleanExitCase& c, std::ostream* out) {
    *out << c.name;
}

class CleanExitTest : public EngineCrashRecoveryTest, public testing::WithParamInterface<CleanExitCase> {};

TEST_P(CleanExitTest, LeavesNothingToRecover) {
    const CleanExitCase& c = GetParam();
    Machine machine;
    Client client(machine.routes, machine.dns, journalPath);
    // These settings change after the constructor, so local DNS discovery already ran with the
    // preset still in place.
    client.state.panel.lockout = c.lockout;
    if (!c.dnsPreset)
        client.state.dns.presetServers.clear();

    client.connect();
    // Even with lockout and the preset off, bypassHostIp is set by Client, so connect always
    // records something.
    EXPECT_FALSE(client.journal.isEmpty()) << "the bypass route at least is recorded";
    if (c.sessionEndedFirst)
        client.endSession();
    client.exit();

    // A clean exit must empty the journal both in memory and on disk, and a recovery run
    // afterwards must find no entries and change no route.
    EXPECT_TRUE(client.journal.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(journalPath));
    const auto after = machine.routes.rows();
    const RecoveryReport report = recoverNetwork(journalPath, machine.routes, machine.dns);
    EXPECT_EQ(report.entriesFound, 0);
    EXPECT_EQ(machine.routes.rows(), after);
}

INSTANTIATE_TEST_SUITE_P(Sessions, CleanExitTest,
                         testing::Values(CleanExitCase{"Everything", true, true, true},
                                         CleanExitCase{"ExitDuringTheSession", true, false, true},
                                         CleanExitCase{"LockoutOnly", true, true, false},
                                         CleanExitCase{"DnsOnly", false, true, true},
                                         CleanExitCase{"BypassRouteOnly", false, false, false}),
                         [](const testing::TestParamInfo<CleanExitCase>& info) {
                             return std::string(info.param.name);
                         });

// The exit sequence puts back only the default route through the local gateway, as it always
// has; what it leaves out stays recorded until the caller clears the journal at a clean exit.
TEST_F(EngineCrashRecoveryTest, AForeignDefaultRouteStaysRecordedUntilAfterTheExit) {
    Machine machine;
    const ForwardRow foreign = machine.addForeignDefaultRoute();
    Client client(machine.routes, machine.dns, journalPath);
    client.connect();
    client.exit();

    // The foreign default route deleted during the session is still recorded after exit; once it
    // is forgotten, nothing else may remain.
    EXPECT_TRUE(client.journal.holdsRoute(NetworkJournal::RouteChange::deleted, foreign));
    client.journal.forgetRoute(NetworkJournal::RouteChange::deleted, foreign);
    EXPECT_TRUE(client.journal.isEmpty()) << "nothing but that route is left";
    // Recording it again and then clearing shows that clear() removes the file even while an entry
    // is held.
    client.journal.recordRouteDeleted(foreign);
    client.journal.clear();
    EXPECT_FALSE(QFileInfo::exists(journalPath));
}

TEST_F(EngineCrashRecoveryTest, ARefusedChangeIsNotLeftRecorded) {
    Machine machine;
    Client client(machine.routes, machine.dns, journalPath);
    // With the lockout and the bypass host off, DNS is the only change connect can make, and the
    // DNS config refuses it; a failed write must leave no entry.
    client.state.panel.lockout = false;
    client.state.service.bypassHostIp.clear();
    machine.dns.setRefuseWrites(true);

    client.connect();

    EXPECT_TRUE(client.journal.isEmpty());
}

// Routes the way the system tells them apart, so that a route the engine put back in its own
// shape counts as the one it replaced.
using RouteKey = std::tuple<quint32, quint32, quint32, quint32>;

// Keys are sorted, so row order and fields outside the four, such as the metric, do not affect the
// comparison.
std::vector<RouteKey> keysOf(const std::vector<ForwardRow>& rows) {
    std::vector<RouteKey> keys;
    for (const ForwardRow& row : rows)
        keys.emplace_back(row.destination, row.mask, row.nextHop, row.interfaceIndex);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Passes everything on to the machine. Just before and just after every change, a copy of the
// machine crashes with a copy of the journal and is recovered: it must come back as it was
// before the client started, whatever the moment.
class CrashEveryStep {
public:
    CrashEveryStep(Machine& machine, QString journalPath, QString scratchPath)
        : machine_(machine), journalPath_(std::move(journalPath)), scratchPath_(std::move(scratchPath)),
          routesBefore_(keysOf(machine.routes.rows())), serversBefore_(machine.dns.nameServer(lan).value_or(QString())),
          routes_(*this), dns_(*this) {}

    RouteTable& routes() { return routes_; }
    DnsConfig& dns() { return dns_; }
    int crashes() const { return crashes_; }

private:
    // The change's own result is returned unchanged; the after check runs whether the change
    // succeeded or not.
    template <typename Change> bool around(const std::string& what, Change change) {
        crashHere("before " + what);
        const bool done = change();
        crashHere("after " + what);
        return done;
    }

    // Each check recovers a copy, so the real machine carries on untouched; removing the scratch
    // file first means a missing journal recovers from nothing rather than from an older copy.
    void crashHere(const std::string& moment) {
        Machine copy = machine_;
        copy.dropConnection();
        QFile::remove(scratchPath_);
        if (QFileInfo::exists(journalPath_)) {
            // A failed copy returns from crashHere only, skipping this moment's checks and its
            // count.
            ASSERT_TRUE(QFile::copy(journalPath_, scratchPath_)) << moment;
        }
        recoverNetwork(scratchPath_, copy.routes, copy.dns);
        // Routes are compared by key, so a route put back with other fields changed still counts
        // as the one it replaced.
        EXPECT_EQ(keysOf(copy.routes.rows()), routesBefore_) << moment;
        EXPECT_EQ(copy.dns.nameServer(lan).value_or(QStringLiteral("<none>")), serversBefore_) << moment;
        ++crashes_;
    }

    static std::string describe(const ForwardRow& row) {
        return (routeValueToText(row.destination) + QLatin1Char('/') + routeValueToText(row.mask) +
                QLatin1String(" via ") + routeValueToText(row.nextHop))
            .toStdString();
    }

    // Reads go straight to the machine; only createRoute and deleteRoute pass through around, so
    // crash moments fall only at route changes.
    class Routes : public RouteTable {
    public:
        explicit Routes(CrashEveryStep& owner) : owner_(owner) {}
        std::optional<std::vector<ForwardRow>> forwardTable() const override {
            return owner_.machine_.routes.forwardTable();
        }
        std::optional<std::vector<NeighbourRow>> neighbourTable() const override {
            return owner_.machine_.routes.neighbourTable();
        }
        std::vector<AdapterInfo> adapters() const override { return owner_.machine_.routes.adapters(); }
        bool createRoute(const ForwardRow& row) override {
            return owner_.around("creating " + describe(row), [&] { return owner_.machine_.routes.createRoute(row); });
        }
        bool deleteRoute(const ForwardRow& row) override {
            return owner_.around("deleting " + describe(row), [&] { return owner_.machine_.routes.deleteRoute(row); });
        }

    private:
        CrashEveryStep& owner_;
    };

    // As with Routes, reads go straight through and only setNameServer is wrapped in crash checks.
    class Dns : public DnsConfig {
    public:
        explicit Dns(CrashEveryStep& owner) : owner_(owner) {}
        std::optional<QString> nameServer(const QString& adapter) const override {
            return owner_.machine_.dns.nameServer(adapter);
        }
        std::optional<QString> dhcpNameServer(const QString& adapter) const override {
            return owner_.machine_.dns.dhcpNameServer(adapter);
        }
        bool setNameServer(const QString& adapter, const QString& servers) override {
            return owner_.around("writing " + (adapter + QLatin1String(" = ") + servers).toStdString(),
                                 [&] { return owner_.machine_.dns.setNameServer(adapter, servers); });
        }

    private:
        CrashEveryStep& owner_;
    };

    Machine& machine_;
    QString journalPath_;
    QString scratchPath_;
    std::vector<RouteKey> routesBefore_;
    QString serversBefore_;
    // Both wrappers hold a reference back to this object and reach the machine through machine_,
    // which is initialised before them.
    Routes routes_;
    Dns dns_;
    int crashes_ = 0;
};

struct StepsCase {
    const char* name;
    QString servers;
    bool lineRouteAlreadyThere;
    std::function<void(Client&)> run;
};

void PrintTo(const StepsCase& c, std::ostream* out) {
    *out << c.name;
}

void sessionThenExit(Client& client) {
    client.connect();
    client.endSession();
    client.exit();
}

class CrashEveryStepTest : public EngineCrashRecoveryTest, public testing::WithParamInterface<StepsCase> {};

TEST_P(CrashEveryStepTest, RecoversFromACrashAtAnyMoment) {
    const StepsCase& c = GetParam();
    Machine machine(c.servers);
    machine.addForeignDefaultRoute();
    // The extra row copies the first row with the line's address as a single-host destination, so
    // the client finds the line route already there.
    if (c.lineRouteAlreadyThere) {
        ForwardRow row = machine.routes.rows().front();
        row.destination = routeValueFromText(lineAddress);
        row.mask = routeValueFromText(QStringLiteral("255.255.255.255"));
        machine.routes.addRow(row);
    }
    // The scratch journal lives beside the real one, so recovering a copy never changes the real
    // journal.
    CrashEveryStep system(machine, journalPath, dir.filePath(QStringLiteral("scratch.journal")));

    // The client sees only the wrappers, so each of its route and DNS writes is checked for a
    // crash on both sides.
    Client client(system.routes(), system.dns(), journalPath);
    c.run(client);

    // At least one check must have run, which shows the client's changes really went through the
    // wrappers.
    EXPECT_GT(system.crashes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sessions, CrashEveryStepTest,
                         testing::Values(StepsCase{"SessionThenExit", localServers, false, sessionThenExit},
                                         StepsCase{"ExitDuringTheSession", localServers, false,
                                                   [](Client& client) {
                                                       client.connect();
                                                       client.exit();
                                                   }},
                                         StepsCase{"LockoutSwitchedOffBetweenSessions", localServers, false,
                                                   [](Client& client) {
                                                       client.connect();
                                                       client.endSession();
                                                       // The second session runs without the lockout, so
                                                       // its journal entries differ from the first
                                                       // session's.
                                                       client.state.panel.lockout = false;
                                                       client.connect();
                                                       client.endSession();
                                                       client.exit();
                                                   }},
                                         // The client's creation is refused and its later deletion takes the route.
                                         StepsCase{"LineRouteAlreadyThere", localServers, true, sessionThenExit},
                                         // The DNS host route then goes to 0.0.0.0, and deleting it takes every
                                         // route to that destination.
                                         StepsCase{"ServersSeparatedBySpaces", QStringLiteral("192.0.2.53 192.0.2.54"),
                                                   false, sessionThenExit}),
                         [](const testing::TestParamInfo<StepsCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qovane
