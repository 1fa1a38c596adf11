// The client's side of a kept lockout against qovane-helper itself (on an emulated machine): a
// run that dies with the lockout on leaves the default route deleted, and the next run's engine
// adopts it through the adapters and gives it back at its exit.
#include "tests/helper/HelperBusFixture.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include "adapters/dbus/DbusIpv6Blocker.h"
#include "adapters/dbus/DbusRouteTable.h"
#include "adapters/dbus/HelperConnection.h"
#include "adapters/dbus/HelperSession.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "engine/common/SessionState.h"
#include "engine/network/Ipv6Guard.h"
#include "engine/network/RouteEngine.h"

namespace qovane::testing {
namespace {

const QString defaultLanRoute = QStringLiteral("0.0.0.0/0.0.0.0 via 192.0.2.1");

// One run of the client: its line to the helper and the adapters over it. The tables are read
// from an emulation kept like the helper's machine, as the client reads the real ones itself.
struct ClientRun {
    ClientRun(const QDBusConnection& bus, const std::vector<ForwardRow>& table)
        : helper(std::make_shared<HelperConnection>(bus)), session(helper), ipv6Blocker(helper),
          ipv6(ipv6Blocker, nullptr), routes(helper, readerOf(table)),
          engine({state, routes, [] { return 0; }, resolveLine, nullptr, &ipv6}) {
        state.service.bypassHostIp = QStringLiteral("203.0.113.80");
        state.dns.localServers = QStringLiteral("192.0.2.53,192.0.2.54");
    }

    static bool resolveLine(const QString&, QString& address) {
        address = QStringLiteral("198.51.100.7");
        return true;
    }

    static std::unique_ptr<RouteTable> readerOf(const std::vector<ForwardRow>& table) {
        auto reader = std::make_unique<EmulatedRouteTable>(EmulatedRouteTable::fromScenario({}));
        reader->removeRows([](const ForwardRow&) { return true; });
        for (const ForwardRow& row : table)
            reader->addRow(row);
        return reader;
    }

    std::shared_ptr<HelperConnection> helper;
    HelperSession session;
    DbusIpv6Blocker ipv6Blocker;
    Ipv6Guard ipv6;
    DbusRouteTable routes;
    SessionState state;
    RouteEngine engine;
};

class KeptLockoutThroughHelperTest : public HelperBusFixture {};

TEST_F(KeptLockoutThroughHelperTest, TheNextRunAdoptsTheKeptLockoutAndItsExitEndsIt) {
    const std::vector<ForwardRow> machine = EmulatedRouteTable::fromScenario({}).forwardTable().value();
    std::vector<ForwardRow> withoutDefault;
    for (const ForwardRow& row : machine)
        if (row.destination != 0 || row.mask != 0)
            withoutDefault.push_back(row);
    {
        QDBusConnection bus = client(QStringLiteral("first-run"));
        {
            ClientRun first(bus, machine);
            first.session.keepLockout(true);
            first.state.panel.lockout = true;
            first.engine.preparePreDialRoutes(QStringLiteral("line.example.net"));
        }
        leave(bus, QStringLiteral("first-run"));
    }
    ASSERT_TRUE(waitUntil([this] { return sessions() == 0; }, 3000));
    ASSERT_FALSE(routes().contains(defaultLanRoute)) << routes().join(u' ').toStdString();
    ASSERT_TRUE(ipv6Blocked());

    QDBusConnection bus = client(QStringLiteral("next-run"));
    ClientRun next(bus, withoutDefault);
    next.engine.lockout().adoptRemovedDefaultRoutes(next.session.takeKeptLockout());
    next.engine.routeModeChanged(0);
    EXPECT_TRUE(next.state.routes.defaultRoutesRemoved);
    next.engine.removeRoutesAtExit();
    next.session.finish();

    EXPECT_TRUE(routes().contains(defaultLanRoute)) << routes().join(u' ').toStdString();
    EXPECT_FALSE(ipv6Blocked());
}

} // namespace
} // namespace qovane::testing
