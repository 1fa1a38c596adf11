// The helper as its callers meet it on a bus: polkit's answer decides, arguments are checked
// before anything changes, callers keep to their own changes, and a caller that leaves without
// finishing has its changes given back.
#include "tests/helper/HelperBusFixture.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QDBusConnectionInterface>

namespace qovane::testing {
namespace {

const QString lanRoute = QStringLiteral("203.0.113.7/255.255.255.255 via 192.0.2.1");
const QString defaultLanRoute = QStringLiteral("0.0.0.0/0.0.0.0 via 192.0.2.1");
const QString invalidArgument = QString::fromLatin1(helper_wire::invalidArgumentError);
const QString notAuthorized = QString::fromLatin1(helper_wire::notAuthorizedError);
const QString notOwner = QString::fromLatin1(helper_wire::notOwnerError);

// Decodes the reply's first argument, a D-Bus array, into a list of the registered type T.
template <typename T> QList<T> listIn(const QDBusMessage& reply) {
    QList<T> list;
    reply.arguments().value(0).value<QDBusArgument>() >> list;
    return list;
}

QVariant row(const ForwardRow& value) {
    return QVariant::fromValue(value);
}

// A dial entry through the PPTP miniport; only the server address varies between tests.
QVariant entryTo(const QString& server) {
    DialEntry entry;
    entry.deviceName = QStringLiteral("WAN Miniport (PPTP)");
    entry.serverAddress = server;
    return QVariant::fromValue(entry);
}

// An empty subclass gives these tests their own suite name on the shared fixture.
class HelperBusTest : public HelperBusFixture {};

struct PolkitCase {
    const char* answer;
    const char* expected;
};

// Each answer gets a fresh caller, because the helper remembers a yes per caller; only yes lets
// the route in, while the read-only Connections call succeeds under every answer.
TEST_F(HelperBusTest, PolkitsAnswerDecidesEveryChangeAndIsAskedAboutTheCaller) {
    const PolkitCase cases[] = {
        {"yes", "true"},
        {"no", helper_wire::notAuthorizedError},
        {"challenge", helper_wire::notAuthorizedError},
    };
    int callerNumber = 0;
    for (const PolkitCase& tested : cases) {
        SCOPED_TRACE(tested.answer);
        setPolkitAnswer(QString::fromLatin1(tested.answer));
        const QString name = QStringLiteral("caller") + QString::number(++callerNumber);
        QDBusConnection caller = client(name);
        EXPECT_EQ(outcome(call(caller, QStringLiteral("CreateRoute"), {row(hostRoute(QStringLiteral("203.0.113.7")))})),
                  QString::fromLatin1(tested.expected));
        EXPECT_EQ(routes().contains(lanRoute), QLatin1String(tested.answer) == QLatin1String("yes"));
        // Reading its own (empty) state needs no permission.
        EXPECT_EQ(call(caller, QStringLiteral("Connections")).type(), QDBusMessage::ReplyMessage);
        const QStringList questions = inspect(QStringLiteral("Questions")).arguments().value(0).toStringList();
        // The last question names the action and the caller's unique bus name, so polkit is asked
        // about the calling connection.
        EXPECT_EQ(questions.last(), QStringLiteral("org.qovane.connect system-bus-name ") + caller.baseService());
        // Leaving before the next case keeps each case's caller and its granted yes apart.
        leave(caller, name);
    }
}

// With polkit refusing, taking an empty kept lockout and asking to keep one both still succeed,
// and no question is logged.
TEST_F(HelperBusTest, AStartWithNothingKeptAsksPolkitNothing) {
    setPolkitAnswer(QStringLiteral("no"));
    QDBusConnection caller = client(QStringLiteral("alice"));
    EXPECT_TRUE(listIn<ForwardRow>(call(caller, QStringLiteral("TakeKeptLockout"))).isEmpty());
    EXPECT_EQ(call(caller, QStringLiteral("KeepLockout"), {true}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(inspect(QStringLiteral("Questions")).arguments().value(0).toStringList().isEmpty());
}

// Block, unblock and block again log a single question.
TEST_F(HelperBusTest, AYesIsAskedForOncePerCaller) {
    QDBusConnection caller = client(QStringLiteral("alice"));
    call(caller, QStringLiteral("BlockIpv6"));
    call(caller, QStringLiteral("UnblockIpv6"));
    call(caller, QStringLiteral("BlockIpv6"));
    EXPECT_EQ(inspect(QStringLiteral("Questions")).arguments().value(0).toStringList().size(), 1);
}

struct HostileCall {
    const char* what;
    const char* method;
    QVariantList arguments;
    const char* expectedError;
};

// Every call must fail with its listed error and leave routes, DNS, dialled connections and stored
// credentials as they were.
TEST_F(HelperBusTest, HostileArgumentsAreRefusedAndChangeNothing) {
    QStringList hugeList;
    for (int index = 0; index < 100000; ++index)
        hugeList.append(QStringLiteral("198.51.100.") + QString::number(index % 250 + 1));
    ForwardRow holeyMask = hostRoute(QStringLiteral("203.0.113.7"));
    holeyMask.mask = routeValueFromText(QStringLiteral("255.0.255.0"));
    // The last two rows, a string where a route row belongs and an unknown method, fail at the bus
    // layer with standard D-Bus errors instead of the helper's own.
    const QList<HostileCall> calls = {
        {"an option string as server",
         "WriteEntry",
         {QStringLiteral("vpn"), entryTo(QStringLiteral("203.0.113.5 plugin /tmp/evil.so"))},
         helper_wire::invalidArgumentError},
        {"a path as entry name",
         "WriteEntry",
         {QStringLiteral("../../etc/x"), entryTo(QStringLiteral("203.0.113.5"))},
         helper_wire::invalidArgumentError},
        {"100 000 name servers",
         "SetNameServer",
         {QStringLiteral("eth0"), hugeList.join(QLatin1Char(','))},
         helper_wire::invalidArgumentError},
        {"a path as adapter",
         "SetNameServer",
         {QStringLiteral("../../etc/passwd"), QStringLiteral("198.51.100.1")},
         helper_wire::invalidArgumentError},
        {"a newline in a password",
         "SetCredentials",
         {QStringLiteral("vpn"), QStringLiteral("demo"), QStringLiteral("pw\nplugin /tmp/evil.so")},
         helper_wire::invalidArgumentError},
        {"a newline in a dialled user",
         "Dial",
         {QStringLiteral("vpn"), QStringLiteral("demo\nnoauth"), QStringLiteral("pw")},
         helper_wire::invalidArgumentError},
        {"a mask with holes", "CreateRoute", {row(holeyMask)}, helper_wire::invalidArgumentError},
        {"a route as text",
         "CreateRoute",
         {QStringLiteral("0.0.0.0/0 dev eth0")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a method not there", "RunCommand", {QStringLiteral("/bin/sh")}, "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    QDBusConnection caller = client(QStringLiteral("mallory"));
    const QStringList routesBefore = routes();
    const QString dnsBefore = nameServer();
    for (const HostileCall& hostile : calls) {
        SCOPED_TRACE(hostile.what);
        EXPECT_EQ(outcome(call(caller, QLatin1String(hostile.method), hostile.arguments)),
                  QString::fromLatin1(hostile.expectedError));
    }
    EXPECT_EQ(routes(), routesBefore);
    EXPECT_EQ(nameServer(), dnsBefore);
    // No connection may exist after the refused Dial.
    EXPECT_EQ(outcome(call(caller, QStringLiteral("Connections"))), QString());
    EXPECT_FALSE(call(caller, QStringLiteral("Credentials"), {QStringLiteral("vpn")}).arguments().value(0).toBool());
}

// Alice makes one change of each kind and dials; bob, a second caller, must be refused or see
// nothing, while alice's changes stay intact.
TEST_F(HelperBusTest, ACallerCannotUndoHangUpOrReadWhatAnotherDid) {
    QDBusConnection alice = client(QStringLiteral("alice"));
    QDBusConnection bob = client(QStringLiteral("bob"));
    const ForwardRow route = hostRoute(QStringLiteral("203.0.113.7"));
    ASSERT_EQ(outcome(call(alice, QStringLiteral("CreateRoute"), {row(route)})), QStringLiteral("true"));
    ASSERT_EQ(
        outcome(call(alice, QStringLiteral("SetNameServer"), {QStringLiteral("eth0"), QStringLiteral("198.51.100.1")})),
        QStringLiteral("true"));
    ASSERT_EQ(outcome(call(alice, QStringLiteral("WriteEntry"),
                           {QStringLiteral("vpn"), entryTo(QStringLiteral("203.0.113.5"))})),
              QStringLiteral("0"));
    call(alice, QStringLiteral("SetCredentials"),
         {QStringLiteral("vpn"), QStringLiteral("demo"), QStringLiteral("secret")});
    const QDBusMessage dialled =
        call(alice, QStringLiteral("Dial"), {QStringLiteral("vpn"), QStringLiteral("demo"), QStringLiteral("secret")});
    ASSERT_EQ(outcome(dialled), QStringLiteral("0"));
    // The dial's second reply value is the connection handle that bob then tries to use.
    const qulonglong handle = dialled.arguments().value(1).toULongLong();

    EXPECT_EQ(outcome(call(bob, QStringLiteral("DeleteRoute"), {row(route)})), notOwner);
    EXPECT_EQ(outcome(call(bob, QStringLiteral("SetNameServer"), {QStringLiteral("eth0"), QString()})), notOwner);
    // Hanging up a handle the caller does not own returns a nonzero code.
    EXPECT_NE(outcome(call(bob, QStringLiteral("HangUp"), {handle})), QStringLiteral("0"));
    EXPECT_FALSE(call(bob, QStringLiteral("Credentials"), {QStringLiteral("vpn")}).arguments().value(0).toBool());
    // To bob the handle is not connected, while alice still sees it connected below.
    EXPECT_EQ(outcome(call(bob, QStringLiteral("ConnectionStatus"), {handle})), QStringLiteral("false"));
    EXPECT_TRUE(listIn<ActiveConnection>(call(bob, QStringLiteral("Connections"))).isEmpty());
    EXPECT_EQ(listIn<ActiveConnection>(call(alice, QStringLiteral("Connections"))).size(), 1);

    EXPECT_TRUE(routes().contains(lanRoute));
    EXPECT_EQ(nameServer(), QStringLiteral("198.51.100.1"));
    EXPECT_EQ(outcome(call(alice, QStringLiteral("ConnectionStatus"), {handle})), QStringLiteral("true"));
    const QDBusMessage own = call(alice, QStringLiteral("Credentials"), {QStringLiteral("vpn")});
    // The third value of Credentials is the password, read back only by its owner.
    EXPECT_EQ(own.arguments().value(2).toString(), QStringLiteral("secret"));
}

// Alice changes routes, DNS, IPv6, an entry and a dial, then leaves without Finish; within 2 s her
// session must end and each change be reversed.
TEST_F(HelperBusTest, ACallerThatLeavesWithoutFinishingHasEverythingGivenBack) {
    const QStringList routesBefore = routes();
    const QString dnsBefore = nameServer();
    QDBusConnection alice = client(QStringLiteral("alice"));
    call(alice, QStringLiteral("CreateRoute"), {row(hostRoute(QStringLiteral("203.0.113.7")))});
    call(alice, QStringLiteral("DeleteRoute"), {row(defaultRoute())});
    call(alice, QStringLiteral("SetNameServer"), {QStringLiteral("eth0"), QStringLiteral("198.51.100.1")});
    call(alice, QStringLiteral("BlockIpv6"));
    call(alice, QStringLiteral("WriteEntry"), {QStringLiteral("vpn"), entryTo(QStringLiteral("203.0.113.5"))});
    call(alice, QStringLiteral("Dial"), {QStringLiteral("vpn"), QStringLiteral("demo"), QStringLiteral("pw")});
    ASSERT_NE(routes(), routesBefore);
    ASSERT_TRUE(ipv6Blocked());
    ASSERT_EQ(sessions(), 1);

    leave(alice, QStringLiteral("alice"));
    // The helper reacts only after the bus reports the name gone, so the end of the session is
    // polled rather than expected at once.
    EXPECT_TRUE(waitUntil([this] { return sessions() == 0; }, 2000)) << "the dials were not hung up within 2 s";
    EXPECT_EQ(routes(), routesBefore);
    EXPECT_EQ(nameServer(), dnsBefore);
    EXPECT_FALSE(ipv6Blocked());
}

// With the lockout kept, leaving leaves the default route deleted and IPv6 blocked, but the host
// route alice added is still removed.
TEST_F(HelperBusTest, AKeptLockoutStaysForTheUsersNextClient) {
    QDBusConnection alice = client(QStringLiteral("alice"));
    call(alice, QStringLiteral("KeepLockout"), {true});
    call(alice, QStringLiteral("DeleteRoute"), {row(defaultRoute())});
    call(alice, QStringLiteral("CreateRoute"), {row(hostRoute(QStringLiteral("203.0.113.7")))});
    call(alice, QStringLiteral("BlockIpv6"));
    leave(alice, QStringLiteral("alice"));
    ASSERT_TRUE(waitUntil([this] { return sessions() == 0; }, 2000));
    EXPECT_FALSE(routes().contains(defaultLanRoute));
    EXPECT_FALSE(routes().contains(lanRoute));
    EXPECT_TRUE(ipv6Blocked());

    // The same user's next client takes it over, and its exit path can put the route back.
    QDBusConnection again = client(QStringLiteral("alice-again"));
    // Only the deleted default route is handed over, and only once; the second take comes back
    // empty.
    const QList<ForwardRow> rows = listIn<ForwardRow>(call(again, QStringLiteral("TakeKeptLockout")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first(), defaultRoute());
    EXPECT_TRUE(listIn<ForwardRow>(call(again, QStringLiteral("TakeKeptLockout"))).isEmpty());
    // The new caller may recreate that row, putting the LAN default route back.
    EXPECT_EQ(outcome(call(again, QStringLiteral("CreateRoute"), {row(rows.first())})), QStringLiteral("true"));
    call(again, QStringLiteral("UnblockIpv6"));
    EXPECT_TRUE(routes().contains(defaultLanRoute));
    EXPECT_FALSE(ipv6Blocked());
}

// Keeping set to false after true cancels it, so the deleted default route comes back when alice
// leaves.
TEST_F(HelperBusTest, WithoutKeepingTheLockoutALeavingCallerGetsTheDefaultRouteBack) {
    QDBusConnection alice = client(QStringLiteral("alice"));
    call(alice, QStringLiteral("KeepLockout"), {true});
    call(alice, QStringLiteral("KeepLockout"), {false});
    call(alice, QStringLiteral("DeleteRoute"), {row(defaultRoute())});
    leave(alice, QStringLiteral("alice"));
    ASSERT_TRUE(waitUntil([this] { return sessions() == 0; }, 2000));
    EXPECT_TRUE(routes().contains(defaultLanRoute));
}

// After Finish, leaving restores nothing: the deleted default route stays deleted.
TEST_F(HelperBusTest, WhatAFinishedClientLeftStays) {
    QDBusConnection alice = client(QStringLiteral("alice"));
    call(alice, QStringLiteral("DeleteRoute"), {row(defaultRoute())});
    EXPECT_EQ(call(alice, QStringLiteral("Finish")).type(), QDBusMessage::ReplyMessage);
    leave(alice, QStringLiteral("alice"));
    ASSERT_TRUE(waitUntil([this] { return sessions() == 0; }, 2000));
    EXPECT_FALSE(routes().contains(defaultLanRoute));
}

} // namespace
} // namespace qovane::testing
