/*
 * Brings up a private D-Bus daemon, starts the helper program under test on it with a temporary
 * state folder, and gives tests named client connections, call wrappers and route rows. SetUp
 * skips the test when no daemon can start; startHelper then waits until both the helper's service
 * and the org.qovane.HelperTest inspection service are registered. Every client name is kept in
 * clients_ so TearDown can disconnect each one before killing the helper. call targets the
 * helper's interface and inspect the test interface at /machine, both blocking up to 10 seconds.
 */
#include "tests/helper/HelperBusFixture.h"

#include "adapters/emulated/EmulatedRouteTable.h"
#include "tests/support/WaitUntil.h"

#include <QDBusConnectionInterface>

namespace qovane::testing {

void HelperBusFixture::SetUp() {
    // The wire types must be registered before any call marshals route rows or dial entries.
    helper_wire::registerTypes();
    if (!bus_.start())
        GTEST_SKIP() << "needs dbus-daemon: " << bus_.errorText().toStdString();
    startHelper();
}

void HelperBusFixture::startHelper() {
    helper_.setProgram(QStringLiteral(QOVANE_HELPER_UNDER_TEST));
    helper_.setArguments({bus_.address(), stateFolder_.path()});
    helper_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper_.start();
    QDBusConnection watcher = client(QStringLiteral("watcher"));
    // Polls until both names appear; failing here stops the fixture before any test calls a helper
    // that is not yet on the bus.
    ASSERT_TRUE(waitUntil([&watcher] {
        return watcher.interface()->isServiceRegistered(QStringLiteral("org.qovane.HelperTest")).value() &&
               watcher.interface()->isServiceRegistered(QString::fromLatin1(helper_wire::serviceName)).value();
    })) << "the helper did not come onto the bus";
}

void HelperBusFixture::TearDown() {
    for (const QString& name : clients_)
        QDBusConnection::disconnectFromBus(name);
    if (helper_.state() != QProcess::NotRunning) {
        helper_.kill();
        // Waits at most 5 seconds for the killed process to end.
        helper_.waitForFinished(5000);
    }
}

QDBusConnection HelperBusFixture::client(const QString& name) {
    // Each name is recorded once; asking again for a name returns the same named connection.
    if (!clients_.contains(name))
        clients_.append(name);
    return QDBusConnection::connectToBus(bus_.address(), name);
}

void HelperBusFixture::leave(QDBusConnection& caller, const QString& name) {
    // The connection closes only once no object refers to it any more.
    caller = QDBusConnection(QStringLiteral("left"));
    // Dropping the named connection makes this caller's unique name vanish from the bus, which the
    // helper treats as the caller leaving.
    QDBusConnection::disconnectFromBus(name);
    clients_.removeAll(name);
}

QDBusMessage HelperBusFixture::call(QDBusConnection& caller, const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(helper_wire::serviceName),
                                                          QString::fromLatin1(helper_wire::objectPath),
                                                          QString::fromLatin1(helper_wire::interfaceName), method);
    message.setArguments(arguments);
    return caller.call(message, QDBus::Block, 10000);
}

QDBusMessage HelperBusFixture::inspect(const QString& method, const QVariantList& arguments) {
    QDBusConnection tester = client(QStringLiteral("tester"));
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.qovane.HelperTest"), QStringLiteral("/machine"),
                                       QStringLiteral("org.qovane.HelperTest"), method);
    message.setArguments(arguments);
    return tester.call(message, QDBus::Block, 10000);
}

ForwardRow HelperBusFixture::hostRoute(const QString& destination) {
    ForwardRow row = defaultRoute();
    row.destination = routeValueFromText(destination);
    row.mask = 0xFFFFFFFF;
    return row;
}

ForwardRow HelperBusFixture::defaultRoute() {
    // The empty scenario is the default emulated machine; the row with destination 0 and mask 0 is
    // its default route, and an empty row comes back if none exists.
    const auto table = EmulatedRouteTable::fromScenario(QString()).forwardTable().value();
    for (const ForwardRow& row : table)
        if (row.destination == 0 && row.mask == 0)
            return row;
    return {};
}

// A reply carrying boolean true yields "true", and a refused call yields its D-Bus error name.
QString outcome(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName();
    return reply.arguments().value(0).toString();
}

} // namespace qovane::testing
