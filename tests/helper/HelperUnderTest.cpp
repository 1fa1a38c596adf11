// qovane-helper's object on a test's private bus, acting on an emulated machine, beside a
// stand-in for polkit whose answer the test sets and an object through which the test looks
// at the emulated machine. Started by the helper tests as a process of its own, so their
// blocking calls never wait on their own thread.
#include "adapters/dbus/HelperWire.h"
#include "adapters/emulated/EmulatedDialServices.h"
#include "adapters/emulated/EmulatedDialer.h"
#include "adapters/emulated/EmulatedDnsConfig.h"
#include "adapters/emulated/EmulatedIpv6Blocker.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "adapters/qt/QtScheduler.h"
#include "helper/HelperObject.h"
#include "tests/helper/FakePolkit.h"
#include "tests/helper/MachineInspector.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

using namespace qovane;

namespace {

const QString scenario = QStringLiteral("[default]\ndelay_ms = 100\n");

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: helper_under_test BUS-ADDRESS STATE-DIR\n");
        return 2;
    }
    QtScheduler scheduler;
    EmulatedRouteTable routes = EmulatedRouteTable::fromScenario(scenario);
    EmulatedDnsConfig dns = EmulatedDnsConfig::fromScenario(scenario);
    EmulatedIpv6Blocker ipv6;
    EmulatedDialServices dialServices(scenario);
    MachineNetwork machine{routes, dns, ipv6, dialServices, [&](const QString&, TunnelLinkHooks) {
                               return std::unique_ptr<Dialer>(std::make_unique<EmulatedDialer>(scheduler, scenario));
                           }};

    QDBusConnection helperBus = QDBusConnection::connectToBus(arguments.at(1), QStringLiteral("helper"));
    HelperObject helper(helperBus, machine, arguments.at(2));

    QDBusConnection testBus = QDBusConnection::connectToBus(arguments.at(1), QStringLiteral("test"));
    FakePolkit polkit;
    MachineInspector inspector(routes, dns, ipv6, polkit, helper);
    testBus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &polkit);
    testBus.registerObject(QStringLiteral("/machine"), &inspector, QDBusConnection::ExportAllSlots);
    if (!testBus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")) ||
        !testBus.registerService(QStringLiteral("org.qovane.HelperTest")))
        return 1;

    helper.recoverEarlierSessions();
    if (!helperBus.registerVirtualObject(QString::fromLatin1(helper_wire::objectPath), &helper) ||
        !helperBus.registerService(QString::fromLatin1(helper_wire::serviceName)))
        return 1;
    return QCoreApplication::exec();
}
