/*
 * Checks the D-Bus adapters against FakeHelper on a private bus, whose address reaches the code
 * under test through QOVANE_HELPER_BUS. Each test starts the fake, scripts the helper methods it
 * needs and drives the adapters through one shared HelperConnection. It then checks both what the
 * adapters returned and the calls the fake recorded. The failure tests capture standard error to
 * check that a failure is reported in a single line, that a quoted password is blanked out and
 * that a vanished helper shows as ServiceUnknown.
 */
#include "tests/support/QtPrinters.h"

#include "tests/dbus/FakeHelper.h"
#include "tests/support/PrivateBus.h"

#include "adapters/common/DialErrorTexts.h"
#include "adapters/dbus/DbusDialServices.h"
#include "adapters/dbus/DbusDialer.h"
#include "adapters/dbus/DbusDnsConfig.h"
#include "adapters/dbus/DbusIpv6Blocker.h"
#include "adapters/dbus/DbusRouteTable.h"
#include "adapters/dbus/HelperConnection.h"
#include "adapters/dbus/HelperSession.h"
#include "adapters/dbus/HelperWire.h"
#include "adapters/emulated/EmulatedDnsConfig.h"
#include "adapters/emulated/EmulatedRouteTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace qovane {
namespace {

using testing::FakeHelper;
using testing::replyWith;

// Distinct enough to be searched for in captured standard error, where it must never appear.
const QString secretPassword = QStringLiteral("pw-never-shown");
const QString notAuthorized = QString::fromLatin1(helper_wire::notAuthorizedError);

// Every field different, so a field read into its neighbour shows.
ForwardRow distinctRow(quint32 base) {
    // Field n of distinctRow(base) is base + n, so distinctRow(0) holds 1..14 and distinctRow(100)
    // holds 101..114; rows built from bases at least 14 apart share no value either.
    return {base + 1, base + 2, base + 3,  base + 4,  base + 5,  base + 6,  base + 7,
            base + 8, base + 9, base + 10, base + 11, base + 12, base + 13, base + 14};
}

// The values are captured by copy, so every call of the method gets a reply with the same values,
// even after the list passed in is gone.
FakeHelper::Answer answering(QList<QVariant> values) {
    return [values](const QDBusMessage& call) {
        return replyWith(call, values);
    };
}

FakeHelper::Answer refusing(const QString& name, const QString& message) {
    return [name, message](const QDBusMessage& call) {
        return call.createErrorReply(name, message);
    };
}

class HelperAdaptersTest : public ::testing::Test {
protected:
    // Without a private bus the test is skipped rather than failed. The address is put in
    // QOVANE_HELPER_BUS before the shared HelperConnection is made, and TearDown clears it so it
    // does not outlive the fixture.
    void SetUp() override {
        if (!bus_.start())
            GTEST_SKIP() << bus_.errorText().toStdString();
        qputenv("QOVANE_HELPER_BUS", bus_.address().toUtf8());
        helper = std::make_shared<HelperConnection>();
    }
    void TearDown() override {
        // The connection is released before the fake, whose destructor stops its thread and gives
        // up the helper's name.
        helper.reset();
        fake.reset();
        qunsetenv("QOVANE_HELPER_BUS");
    }

    void startFake() {
        fake = std::make_unique<FakeHelper>(bus_.address());
        // Fails when the fake could not connect, register its object or take the helper's service
        // name.
        ASSERT_TRUE(fake->started());
    }

    QList<QDBusMessage> callsTo(const QString& method) const {
        // Recorded calls of one method, in the order the fake received them.
        QList<QDBusMessage> found;
        for (const QDBusMessage& call : fake->calls()) {
            if (call.member() == method)
                found.append(call);
        }
        return found;
    }

    std::shared_ptr<HelperConnection> helper;
    std::unique_ptr<FakeHelper> fake;

private:
    testing::PrivateBus bus_;
};

// ForwardRow and DialEntry go out as call arguments and are read back from the recorded calls with
// qdbus_cast, while a list of ForwardRow and a list of ActiveConnection come back as replies; a
// mismatch in any one field fails an equality check.
TEST_F(HelperAdaptersTest, StructuresTravelFieldByFieldBothWays) {
    startFake();
    const std::vector<ForwardRow> kept{distinctRow(100), distinctRow(200)};
    fake->answer(QStringLiteral("CreateRoute"), answering({true}));
    fake->answer(QStringLiteral("TakeKeptLockout"),
                 answering({QVariant::fromValue(QList<ForwardRow>(kept.begin(), kept.end()))}));
    fake->answer(QStringLiteral("WriteEntry"), answering({quint32(0)}));
    fake->answer(QStringLiteral("Connections"), answering({QVariant::fromValue(QList<ActiveConnection>{
                                                    {7, QStringLiteral("vpn-a")}, {9, QStringLiteral("vpn-b")}})}));
    DbusRouteTable routes(helper, std::make_unique<EmulatedRouteTable>(EmulatedRouteTable::fromScenario({})));
    DbusDialer dialer(helper);
    HelperSession session(helper);
    // Several fields are given values so that the entry compared after the round trip is not a
    // default one.
    DialEntry entry;
    entry.deviceName = QStringLiteral("WAN Miniport (L2TP)");
    entry.serverAddress = QStringLiteral("line.example.net");
    entry.vpnStrategy = VpnStrategy::L2tpOnly;
    entry.encryptionType = EncryptionType::RequireMax;
    entry.options = DialOption::requireChap | DialOption::remoteDefaultGateway;
    entry.idleDisconnectSeconds = 300;

    EXPECT_TRUE(routes.createRoute(distinctRow(0)));
    EXPECT_EQ(session.takeKeptLockout(), kept);
    EXPECT_EQ(dialer.writeEntry(QStringLiteral("vpn-a"), entry), 0u);
    const std::vector<ActiveConnection> live = dialer.connections();

    ASSERT_EQ(callsTo(QStringLiteral("CreateRoute")).size(), 1);
    EXPECT_EQ(qdbus_cast<ForwardRow>(callsTo(QStringLiteral("CreateRoute")).front().arguments().at(0)), distinctRow(0));
    const QList<QVariant> written = callsTo(QStringLiteral("WriteEntry")).value(0).arguments();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written.at(0).toString(), QStringLiteral("vpn-a"));
    EXPECT_EQ(qdbus_cast<DialEntry>(written.at(1)), entry);
    // The second connection is checked, so both the order and the pairing of handle and name are
    // shown to survive.
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[1].handle, 9u);
    EXPECT_EQ(live[1].entryName, QStringLiteral("vpn-b"));
}

TEST_F(HelperAdaptersTest, DialerReadsEachAnswerInItsOrder) {
    startFake();
    // The handle 0x1'0000'0002 is 4 294 967 298, which is above 32 bits: cut to 32 bits it would
    // read 2, so the check on start.handle shows it crossed as a 64-bit value.
    fake->answer(QStringLiteral("Dial"), answering({quint32(0), qulonglong(0x1'0000'0002)}));
    fake->answer(QStringLiteral("DialState"), answering({quint32(DialProgress::Authenticating), quint32(0)}));
    fake->answer(QStringLiteral("ConnectionStatus"), answering({true, quint32(DialProgress::Connected)}));
    fake->answer(QStringLiteral("Statistics"), answering({true, quint32(1500), quint32(64000)}));
    fake->answer(QStringLiteral("Credentials"), answering({true, QStringLiteral("alice"), secretPassword}));
    fake->answer(QStringLiteral("ClientAddress"), answering({QStringLiteral("10.8.0.6")}));
    fake->answer(QStringLiteral("L2tpReadiness"), answering({quint32(L2tpReadiness::Unreadable)}));
    DbusDialer dialer(helper);
    DbusDialServices services(helper);

    const DialStart start = dialer.dial(QStringLiteral("vpn-a"), QStringLiteral("alice"), secretPassword);
    EXPECT_EQ(start.error, 0u);
    EXPECT_EQ(start.handle, 0x1'0000'0002u);
    EXPECT_EQ(dialer.dialState(), (DialState{DialProgress::Authenticating, 0}));
    EXPECT_EQ(dialer.connectionStatus(start.handle), DialProgress::Connected);
    const auto counted = dialer.statistics(start.handle);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->bytesSent, 1500u);
    EXPECT_EQ(counted->bytesReceived, 64000u);
    EXPECT_EQ(dialer.credentials(QStringLiteral("vpn-a")), std::pair(QStringLiteral("alice"), secretPassword));
    EXPECT_EQ(dialer.clientAddress(start.handle), QStringLiteral("10.8.0.6"));
    EXPECT_EQ(services.l2tpReadiness(), L2tpReadiness::Unreadable);

    // The recorded arguments show that the dialer sent name, user and password in that order, and
    // that Statistics was asked with the same 64-bit handle Dial returned.
    const QList<QVariant> dialled = callsTo(QStringLiteral("Dial")).value(0).arguments();
    EXPECT_EQ(dialled, (QList<QVariant>{QStringLiteral("vpn-a"), QStringLiteral("alice"), secretPassword}));
    EXPECT_EQ(callsTo(QStringLiteral("Statistics")).value(0).arguments().value(0).value<qulonglong>(), 0x1'0000'0002u);
}

// failed calls one adapter method and checks that it returned that adapter's failure value; method
// names the helper method it should have called.
struct RefusedCall {
    const char* method;
    // True when the adapter answered its port's failure value.
    std::function<bool(DbusRouteTable&, DbusDnsConfig&, DbusIpv6Blocker&, DbusDialer&, HelperSession&)> failed;
};

// One row per refusable helper method. The generic lambdas take the adapters in the
// std::function's order, and each touches only the adapter that calls that method.
const RefusedCall refusedCalls[] = {
    {"CreateRoute",
     [](auto& routes, auto&, auto&, auto&, auto&) {
         return !routes.createRoute(distinctRow(0));
     }},
    {"DeleteRoute",
     [](auto& routes, auto&, auto&, auto&, auto&) {
         return !routes.deleteRoute(distinctRow(0));
     }},
    {"SetNameServer",
     [](auto&, auto& dns, auto&, auto&, auto&) {
         return !dns.setNameServer("eth0", "192.0.2.1");
     }},
    {"BlockIpv6",
     [](auto&, auto&, auto& ipv6, auto&, auto&) {
         return !ipv6.block();
     }},
    {"Ipv6Blocked",
     [](auto&, auto&, auto& ipv6, auto&, auto&) {
         return !ipv6.blocked();
     }},
    {"WriteEntry",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         return dialer.writeEntry("vpn-a", DialEntry{}) == DbusDialer::helperUnavailable;
     }},
    {"SetCredentials",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         return dialer.setCredentials("vpn-a", "alice", secretPassword) == DbusDialer::helperUnavailable;
     }},
    {"Credentials",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         return !dialer.credentials("vpn-a");
     }},
    {"ValidateEntryName",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         // A non-zero result from validateEntryName is its failure.
         return dialer.validateEntryName("x") != 0;
     }},
    {"Dial",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         const DialStart start = dialer.dial("vpn-a", "alice", secretPassword);
         return start.error == DbusDialer::helperUnavailable && start.handle == 0;
     }},
    {"HangUp",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         return dialer.hangUp(5) == DbusDialer::helperUnavailable;
     }},
    {"ConnectionStatus",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         return !dialer.connectionStatus(5);
     }},
    {"Connections",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         return dialer.connections().empty();
     }},
    {"Statistics",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         return !dialer.statistics(5);
     }},
    {"ClientAddress",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         return dialer.clientAddress(5).isEmpty();
     }},
    {"ErrorText",
     [](auto&, auto&, auto&, auto& dialer, auto&) {
         // Once ErrorText is refused, the dialer is expected to fall back on the local text that
         // dialErrorText gives for the same code.
         return dialer.errorText(691) == dialErrorText(691);
     }},
    {"KeepLockout",
     [](auto&, auto&, auto&, auto&, auto& session) {
         return !session.keepLockout(true);
     }},
    {"TakeKeptLockout",
     [](auto&, auto&, auto&, auto&, auto& session) {
         return session.takeKeptLockout().empty();
     }},
};

TEST_F(HelperAdaptersTest, ARefusedCallAnswersThePortsFailureAndIsToldOnce) {
    startFake();
    // Every helper method is refused with the not-authorized error through answerOthers, since
    // none has an answer of its own.
    fake->answerOthers(refusing(notAuthorized, QStringLiteral("not allowed")));
    DbusRouteTable routes(helper, std::make_unique<EmulatedRouteTable>(EmulatedRouteTable::fromScenario({})));
    DbusDnsConfig dns(helper, std::make_unique<EmulatedDnsConfig>(EmulatedDnsConfig::fromScenario({})));
    DbusIpv6Blocker ipv6(helper);
    DbusDialer dialer(helper);
    HelperSession session(helper);
    DbusDialServices services(helper);

    ::testing::internal::CaptureStderr();
    // Standard error is captured across all the refusals, the l2tpReadiness call included, so the
    // check on the report covers every one.
    for (const RefusedCall& refused : refusedCalls)
        EXPECT_TRUE(refused.failed(routes, dns, ipv6, dialer, session)) << refused.method;
    EXPECT_EQ(services.l2tpReadiness(), L2tpReadiness::Unsupported);
    const QString told = QString::fromStdString(::testing::internal::GetCapturedStderr());

    // Exactly one recorded call per method: no adapter retries a refused call.
    for (const RefusedCall& refused : refusedCalls)
        EXPECT_EQ(callsTo(QLatin1String(refused.method)).size(), 1) << refused.method;
    // The whole capture is one line, so however many calls were refused, the refusal is reported
    // once.
    EXPECT_EQ(told, QStringLiteral("qovane: helper: ") + notAuthorized + QStringLiteral(": not allowed\n"));
}

TEST_F(HelperAdaptersTest, APasswordTheHelperQuotesIsBlankedOut) {
    startFake();
    // The helper's error message quotes the password back; the report keeps the error name but
    // must not carry the password.
    fake->answer(QStringLiteral("Dial"),
                 refusing(QString::fromLatin1(helper_wire::invalidArgumentError),
                          QStringLiteral("bad password \"") + secretPassword + QStringLiteral("\"")));
    DbusDialer dialer(helper);

    ::testing::internal::CaptureStderr();
    dialer.dial(QStringLiteral("vpn-a"), QStringLiteral("alice"), secretPassword);
    const QString told = QString::fromStdString(::testing::internal::GetCapturedStderr());

    EXPECT_TRUE(told.startsWith(QStringLiteral("qovane: helper: org.qovane.Helper.Error.InvalidArgument: ")))
        << told.toStdString();
    EXPECT_FALSE(told.contains(secretPassword)) << told.toStdString();
}

// A helper of another version, or a stand-in, must not pass for an answer.
TEST_F(HelperAdaptersTest, AnAnswerOfTheWrongShapeIsAFailure) {
    startFake();
    // A string where a bool is expected, and one value where Dial's reply has two, each count as a
    // failure, and the captured report names CreateRoute.
    fake->answer(QStringLiteral("CreateRoute"), answering({QStringLiteral("yes")}));
    fake->answer(QStringLiteral("Dial"), answering({quint32(0)}));
    DbusRouteTable routes(helper, std::make_unique<EmulatedRouteTable>(EmulatedRouteTable::fromScenario({})));
    DbusDialer dialer(helper);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(routes.createRoute(distinctRow(0)));
    EXPECT_EQ(dialer.dial(QStringLiteral("vpn-a"), QStringLiteral("alice"), secretPassword).error,
              DbusDialer::helperUnavailable);
    EXPECT_TRUE(
        QString::fromStdString(::testing::internal::GetCapturedStderr()).contains(QLatin1String("CreateRoute")));
}

// The exit deletes the entry of a session that never wrote one; the helper would refuse the name.
TEST_F(HelperAdaptersTest, AnEntryWithoutANameIsNotAskedToBeDeleted) {
    startFake();
    DbusDialer dialer(helper);

    // An empty name gives entryNotFound at once, and the fake records no call at all.
    EXPECT_EQ(dialer.deleteEntry(QString()), DbusDialer::entryNotFound);
    EXPECT_TRUE(fake->calls().isEmpty());
}

TEST_F(HelperAdaptersTest, ReadsStayWithTheInjectedReaders) {
    startFake();
    auto table = std::make_unique<EmulatedRouteTable>(EmulatedRouteTable::fromScenario({}));
    // The rows are read before the table is moved into the adapter, to compare with what the
    // adapter reports later.
    const std::vector<ForwardRow> rows = table->rows();
    auto values = std::make_unique<EmulatedDnsConfig>(EmulatedDnsConfig::fromScenario({}));
    values->setAdapter(QStringLiteral("eth1"), QStringLiteral("192.0.2.7"), QStringLiteral("192.0.2.8"));
    DbusRouteTable routes(helper, std::move(table));
    DbusDnsConfig dns(helper, std::move(values));

    EXPECT_EQ(routes.forwardTable(), rows);
    EXPECT_TRUE(routes.neighbourTable().has_value());
    EXPECT_FALSE(routes.adapters().empty());
    EXPECT_EQ(dns.nameServer(QStringLiteral("eth1")), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(dns.dhcpNameServer(QStringLiteral("eth1")), QStringLiteral("192.0.2.8"));
    // No call reached the fake: every read came from the injected emulated readers.
    EXPECT_TRUE(fake->calls().isEmpty());
}

TEST_F(HelperAdaptersTest, DialStateIsAskedFromAnyThreadAndKeptWhenTheHelperIsGone) {
    startFake();
    fake->answer(QStringLiteral("DialState"), answering({quint32(DialProgress::Connected), quint32(0)}));
    DbusDialer dialer(helper);
    DialState fromWorker;
    // The call runs on a std::thread that is joined before fromWorker is read.
    std::thread worker([&] { fromWorker = dialer.dialState(); });
    worker.join();
    EXPECT_EQ(fromWorker, (DialState{DialProgress::Connected, 0}));

    // Destroying the fake stops its thread, which gives up the helper's name before this returns.
    fake.reset();
    ::testing::internal::CaptureStderr();
    // The last state read is kept, while dial, which must reach the helper, fails with
    // helperUnavailable and reports the bus's ServiceUnknown error.
    EXPECT_EQ(dialer.dialState(), (DialState{DialProgress::Connected, 0}));
    EXPECT_EQ(dialer.dial(QStringLiteral("vpn-a"), QStringLiteral("alice"), secretPassword).error,
              DbusDialer::helperUnavailable);
    EXPECT_TRUE(QString::fromStdString(::testing::internal::GetCapturedStderr())
                    .startsWith(QLatin1String("qovane: helper: org.freedesktop.DBus.Error.ServiceUnknown: ")));
}

} // namespace
} // namespace qovane
