/*
 * Tests EmulatedDialer, which plays a scripted dial-up server on the virtual scheduler, and
 * DialEntryBuilder, which fills a phonebook entry. A scenario text gives [default] keys for
 * outcome, error, delay, credentials, client address base, drop time and traffic rates, and [host
 * …] sections override some of them for one dialled address. A dial runs through Connecting and
 * Authenticating, then connects or fails once its delay has passed, and the connect and disconnect
 * hooks tell the route table about the VPN adapter. Each Rig writes an entry before dialling,
 * since the dialer refuses unknown entries.
 */
#include "tests/support/QtPrinters.h"

#include "adapters/emulated/EmulatedDialer.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "engine/dial/DialEntryBuilder.h"
#include "tests/doubles/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

namespace qovane {

// Lets gtest print DialState values in failed comparisons by argument-dependent lookup.
inline void PrintTo(const DialState& state, std::ostream* out) {
    *out << "progress " << int(state.progress) << " error " << state.error;
}

namespace {

const QString entryName = QStringLiteral("071295345");
const QString server = QStringLiteral("198.51.100.7");

// Records each hook call as text, so tests can compare both the order and the adapter and address
// passed.
struct Rig {
    explicit Rig(const QString& scenario) : dialer(scheduler, scenario) {
        dialer.setOnConnected([this](const QString& adapter, const QString& address) {
            events.push_back(QStringLiteral("up ") + adapter + QLatin1Char(' ') + address);
        });
        dialer.setOnDisconnected(
            [this](const QString& adapter) { events.push_back(QStringLiteral("down ") + adapter); });
    }

    // Every dial goes through a freshly written PPTP entry with strong encryption and language
    // mode 1, and the dialled address decides which scenario host section applies. The EXPECTs
    // make a refused write or dial fail the test while the handle is still returned.
    DialHandle dialTo(const QString& address, const QString& user = QStringLiteral("u"),
                      const QString& password = QStringLiteral("p")) {
        EXPECT_EQ(dialer.writeEntry(entryName, buildDialEntry(address, DialProtocol::Pptp, true, 1)), 0u);
        const DialStart start = dialer.dial(entryName, user, password);
        EXPECT_EQ(start.error, 0u);
        EXPECT_NE(start.handle, 0u);
        return start.handle;
    }

    VirtualScheduler scheduler;
    EmulatedDialer dialer;
    std::vector<QString> events;
};

// Shorthand for an expected state with no error unless one is given.
DialState state(DialProgress progress, quint32 error = 0) {
    return {progress, error};
}

TEST(EmulatedDialerTest, ConnectsAfterTheDelayThroughTheRecordedStates) {
    Rig rig(QStringLiteral("[default]\noutcome=connect\ndelay_ms=1000\n"));
    const DialHandle handle = rig.dialTo(server);

    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Connecting));
    rig.scheduler.advance(500);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Authenticating));
    rig.scheduler.advance(499);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Authenticating));
    EXPECT_TRUE(rig.events.empty());
    rig.scheduler.advance(1);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Connected));
    EXPECT_EQ(rig.dialer.connectionStatus(handle), DialProgress::Connected);
    ASSERT_EQ(rig.dialer.connections().size(), 1u);
    EXPECT_EQ(rig.dialer.connections()[0].entryName, entryName);
    EXPECT_EQ(rig.dialer.connections()[0].handle, handle);
    EXPECT_EQ(rig.events, std::vector<QString>{QStringLiteral("up 071295345 100.64.0.0")});
}

// The error shows only once the full delay has passed. A failed dial leaves no connection, its
// handle becomes unknown, and the connect hook never fires.
TEST(EmulatedDialerTest, FailsWithTheConfiguredErrorAfterTheDelay) {
    Rig rig(QStringLiteral("[default]\noutcome=fail\nerror=800\ndelay_ms=2000\n"));
    const DialHandle handle = rig.dialTo(server);
    rig.scheduler.advance(1999);
    EXPECT_EQ(rig.dialer.dialState().error, 0u);
    rig.scheduler.advance(1);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Disconnected, 800));
    EXPECT_TRUE(rig.dialer.connections().empty());
    EXPECT_EQ(rig.dialer.connectionStatus(handle), std::nullopt);
    EXPECT_TRUE(rig.events.empty());
}

// A silent server keeps the dial in Connecting for an hour of virtual time while it still counts
// as a connection, and hanging up ends it without any hook call.
TEST(EmulatedDialerTest, SilentServerNeverAnswers) {
    Rig rig(QStringLiteral("[default]\noutcome=silent\ndelay_ms=100\n"));
    const DialHandle handle = rig.dialTo(server);
    rig.scheduler.advance(60 * 60 * 1000);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Connecting));
    EXPECT_EQ(rig.dialer.connections().size(), 1u);
    EXPECT_EQ(rig.dialer.hangUp(handle), 0u);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Disconnected));
    EXPECT_TRUE(rig.events.empty());
}

// The drop comes 30 s after the connection is made, so at 1000 + 29999 ms the line is still up.
// The first state read after the drop gives Disconnected and the next gives Unknown, and the drop
// clears the client address and fires the down hook.
TEST(EmulatedDialerTest, ConnectionDropsAfterTheConfiguredTime) {
    Rig rig(QStringLiteral("[default]\ndelay_ms=1000\ndrop_after_s=30\n"));
    const DialHandle handle = rig.dialTo(server);
    rig.scheduler.advance(1000 + 29999);
    EXPECT_EQ(rig.dialer.connectionStatus(handle), DialProgress::Connected);
    rig.scheduler.advance(1);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Disconnected));
    EXPECT_EQ(rig.dialer.connectionStatus(handle), std::nullopt);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Unknown));
    EXPECT_EQ(rig.dialer.clientAddress(handle), QString());
    EXPECT_EQ(rig.events,
              (std::vector<QString>{QStringLiteral("up 071295345 100.64.0.0"), QStringLiteral("down 071295345")}));
}

// A drop time too long for the scheduler's milliseconds still lies far ahead, not in the past.
TEST(EmulatedDialerTest, DropTimesBeyondTheClocksRangeWaitTheLongestItCounts) {
    // 3 000 000 s is 3 000 000 000 ms, more than int's maximum of 2 147 483 647, so the drop must
    // not wrap around to a time already passed. The line is still up after a day, and it is gone
    // after a further int-maximum advance.
    Rig rig(QStringLiteral("[default]\ndelay_ms=10\ndrop_after_s=3000000\n"));
    const DialHandle handle = rig.dialTo(server);
    rig.scheduler.advance(10 + 24 * 60 * 60 * 1000);
    EXPECT_EQ(rig.dialer.connectionStatus(handle), DialProgress::Connected);
    rig.scheduler.advance(std::numeric_limits<int>::max());
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Disconnected));
}

// A credential is checked only when the scenario names it, so an empty scenario accepts anyone,
// and a mismatch on either one fails with 691.
TEST(EmulatedDialerTest, CredentialsOtherThanTheServersFailWith691) {
    struct Case {
        const char* scenario;
        const char* user;
        const char* password;
        DialState expected;
    };
    const Case cases[] = {
        {"user=alice\npassword=secret\n", "alice", "secret", state(DialProgress::Connected)},
        {"user=alice\npassword=secret\n", "bob", "secret", state(DialProgress::Disconnected, 691)},
        {"user=alice\npassword=secret\n", "alice", "wrong", state(DialProgress::Disconnected, 691)},
        {"user=alice\n", "alice", "anything", state(DialProgress::Connected)},
        {"password=secret\n", "anyone", "secret", state(DialProgress::Connected)},
        {"", "anyone", "anything", state(DialProgress::Connected)},
        // A failing server answers with its own error even to the right credentials.
        {"outcome=fail\nerror=718\nuser=alice\n", "alice", "x", state(DialProgress::Disconnected, 718)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Rig rig(QStringLiteral("[default]\ndelay_ms=10\n") + QString::fromUtf8(c.scenario));
        rig.dialTo(server, QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        rig.scheduler.advance(10);
        EXPECT_EQ(rig.dialer.dialState(), c.expected);
    }
}

TEST(EmulatedDialerTest, HostSectionsOverrideTheDefault) {
    const QString scenario = QStringLiteral("[default]\noutcome=fail\nerror=678\ndelay_ms=100\n"
                                            "[host 203.0.113.5]\noutcome=connect\nclient_base=10.8.0.10\n"
                                            "[host 203.0.113.6]\nerror=619\n"
                                            "[host 203.0.113.7]\ndelay_ms=5000\n");
    struct Case {
        const char* address;
        int afterMs;
        DialState expected;
        const char* clientAddress;
    };
    const Case cases[] = {
        {"203.0.113.5", 100, state(DialProgress::Connected), "10.8.0.10"},
        {"203.0.113.6", 100, state(DialProgress::Disconnected, 619), ""},
        {"203.0.113.7", 4999, state(DialProgress::Authenticating), ""},
        {"203.0.113.7", 5000, state(DialProgress::Disconnected, 678), ""},
        {"192.0.2.99", 100, state(DialProgress::Disconnected, 678), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Rig rig(scenario);
        const DialHandle handle = rig.dialTo(QString::fromUtf8(c.address));
        rig.scheduler.advance(c.afterMs);
        EXPECT_EQ(rig.dialer.dialState(), c.expected);
        EXPECT_EQ(rig.dialer.clientAddress(handle), QString::fromUtf8(c.clientAddress));
    }
}

// Counting starts when the connection is made, so there are no statistics at 499 ms and zero bytes
// right at 500 ms. Each count is kept to 32 bits: for example, 100 000 000 B/s for 43 s is 4 300
// 000 000 bytes, which is 4 294 967 296 plus 5 032 704. An unknown handle has no statistics.
TEST(EmulatedDialerTest, StatisticsGrowAtTheConfiguredRatesAndWrapAt32Bits) {
    struct Case {
        quint64 txPerS;
        quint64 rxPerS;
        int seconds;
        quint32 sent;
        quint32 received;
    };
    const Case cases[] = {
        {20000, 200000, 0, 0, 0},
        {20000, 200000, 1, 20000, 200000},
        {20000, 200000, 10, 200000, 2000000},
        // 100 MB/s for 50 s is 5 000 000 000 bytes: past 2^32 by 705 032 704.
        {1, 100000000, 50, 50, 705032704},
        {100000000, 1, 43, 5032704, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Rig rig(QStringLiteral("[default]\ndelay_ms=500\ntx_per_s=%1\nrx_per_s=%2\n").arg(c.txPerS).arg(c.rxPerS));
        const DialHandle handle = rig.dialTo(server);
        rig.scheduler.advance(499);
        EXPECT_EQ(rig.dialer.statistics(handle), std::nullopt);
        rig.scheduler.advance(1 + c.seconds * 1000);
        const auto stats = rig.dialer.statistics(handle);
        ASSERT_TRUE(stats.has_value());
        EXPECT_EQ(stats->bytesSent, c.sent);
        EXPECT_EQ(stats->bytesReceived, c.received);
        EXPECT_EQ(rig.dialer.statistics(handle + 1), std::nullopt);
    }
}

TEST(EmulatedDialerTest, HandsOutClientAddressesInOrder) {
    Rig rig(QStringLiteral("[default]\ndelay_ms=10\nclient_base=100.64.0.254\n"
                           "[host 203.0.113.5]\nclient_base=10.1.0.1\n"));
    const struct {
        const char* address;
        const char* expected;
    } cases[] = {
        {"198.51.100.7", "100.64.0.254"}, {"198.51.100.7", "100.64.0.255"}, {"203.0.113.5", "10.1.0.1"},
        {"198.51.100.8", "100.64.1.0"},   {"203.0.113.5", "10.1.0.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const DialHandle handle = rig.dialTo(QString::fromUtf8(c.address));
        rig.scheduler.advance(10);
        EXPECT_EQ(rig.dialer.clientAddress(handle), QString::fromUtf8(c.expected));
        EXPECT_EQ(rig.dialer.hangUp(handle), 0u);
        EXPECT_EQ(rig.dialer.clientAddress(handle), QString());
    }
}

TEST(EmulatedDialerTest, HooksBringTheVpnAdapterIntoTheRouteTableAndTakeItAway) {
    VirtualScheduler scheduler;
    EmulatedDialer dialer(scheduler, QStringLiteral("[default]\ndelay_ms=100\n"));
    EmulatedRouteTable table = EmulatedRouteTable::fromScenario(QString());
    // The route table built from an empty scenario starts with one LAN adapter and its rows; the
    // test compares against that count.
    const std::size_t lanRows = table.rows().size();
    dialer.setOnConnected(
        [&](const QString& adapter, const QString& address) { table.addVpnAdapter(adapter, address); });
    dialer.setOnDisconnected([&](const QString& adapter) { EXPECT_TRUE(table.removeVpnAdapter(adapter)); });

    ASSERT_EQ(dialer.writeEntry(entryName, buildDialEntry(server, DialProtocol::L2tp, false, 2)), 0u);
    const DialHandle handle = dialer.dial(entryName, QStringLiteral("u"), QStringLiteral("p")).handle;
    // At 99 ms the line is not up yet, so the hook has not added the adapter. At 100 ms it has
    // added the adapter under the entry's name, along with routes.
    scheduler.advance(99);
    EXPECT_EQ(table.adapters().size(), 1u);
    scheduler.advance(1);
    ASSERT_EQ(table.adapters().size(), 2u);
    EXPECT_EQ(table.adapters()[1].name, entryName);
    EXPECT_GT(table.rows().size(), lanRows);

    // The entry goes once the line is up; the connection stays.
    EXPECT_EQ(dialer.deleteEntry(entryName), 0u);
    EXPECT_EQ(dialer.connectionStatus(handle), DialProgress::Connected);

    // Hanging up runs the disconnect hook, which removes the adapter and its rows. A second
    // hang-up of the same handle returns error 6 instead of 0.
    EXPECT_EQ(dialer.hangUp(handle), 0u);
    EXPECT_EQ(table.adapters().size(), 1u);
    EXPECT_EQ(table.rows().size(), lanRows);
    EXPECT_EQ(dialer.hangUp(handle), 6u);
}

// The first dial would have connected at 1000 ms, but the hang-up at 600 ms cancels it. The second
// dial counts from 600 ms: it is still Connecting at 1000 ms, Authenticating at 1100 ms and
// Connected at 1600 ms, and it fires the only up event.
TEST(EmulatedDialerTest, HangUpDuringTheDialCancelsTheAnswer) {
    Rig rig(QStringLiteral("[default]\ndelay_ms=1000\n"));
    const DialHandle first = rig.dialTo(server);
    rig.scheduler.advance(600);
    EXPECT_EQ(rig.dialer.hangUp(first), 0u);
    // A new dial may start at once, and the first dial's late answer must not touch it.
    const DialHandle second = rig.dialer.dial(entryName, QStringLiteral("u"), QStringLiteral("p")).handle;
    EXPECT_NE(second, first);
    rig.scheduler.advance(400);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Connecting));
    EXPECT_TRUE(rig.events.empty());
    rig.scheduler.advance(100);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Authenticating));
    rig.scheduler.advance(500);
    EXPECT_EQ(rig.dialer.dialState(), state(DialProgress::Connected));
    EXPECT_EQ(rig.events.size(), 1u);
}

// While one dial is active, another dial to the same entry fails with 756, and a dial to an entry
// never written fails with 623.
TEST(EmulatedDialerTest, SecondDialWhileOneIsActiveIsRefused) {
    Rig rig(QStringLiteral("[default]\ndelay_ms=10\n"));
    rig.dialTo(server);
    EXPECT_EQ(rig.dialer.dial(entryName, QStringLiteral("u"), QStringLiteral("p")).error, 756u);
    EXPECT_EQ(rig.dialer.dial(QStringLiteral("nosuch"), QStringLiteral("u"), QStringLiteral("p")).error, 623u);
}

// The scheduler still holds the answer and drop steps after the dialer is destroyed; the test only
// needs the later advance to finish.
TEST(EmulatedDialerTest, DestroyedDialerIgnoresItsPendingSteps) {
    VirtualScheduler scheduler;
    {
        EmulatedDialer dialer(scheduler, QStringLiteral("[default]\ndelay_ms=100\ndrop_after_s=1\n"));
        dialer.writeEntry(entryName, DialEntry{});
        dialer.dial(entryName, {}, {});
    }
    scheduler.advance(5000);
}

// validateEntryName returns 0 only for a free, well-formed name, so it turns non-zero once the
// entry exists. Setting credentials on or deleting a missing entry gives 623. Rewriting an entry
// drops the credentials stored for it.
TEST(EmulatedDialerTest, PhonebookEntriesAndCredentials) {
    VirtualScheduler scheduler;
    EmulatedDialer dialer(scheduler, QString());
    const DialEntry pptp = buildDialEntry(server, DialProtocol::Pptp, true, 1);
    const DialEntry l2tp = buildDialEntry(server, DialProtocol::L2tp, false, 1);

    EXPECT_EQ(dialer.validateEntryName(entryName), 0u);
    EXPECT_EQ(dialer.setCredentials(entryName, QStringLiteral("u"), QStringLiteral("p")), 623u);
    EXPECT_EQ(dialer.deleteEntry(entryName), 623u);

    ASSERT_EQ(dialer.writeEntry(entryName, pptp), 0u);
    EXPECT_NE(dialer.validateEntryName(entryName), 0u);
    EXPECT_EQ(dialer.entry(entryName), pptp);
    EXPECT_EQ(dialer.credentials(entryName), std::nullopt);
    EXPECT_EQ(dialer.setCredentials(entryName, QStringLiteral("user"), QStringLiteral("pw")), 0u);
    EXPECT_EQ(dialer.credentials(entryName), std::pair(QStringLiteral("user"), QStringLiteral("pw")));

    // Writing again replaces the entry, and its stored credentials with it.
    ASSERT_EQ(dialer.writeEntry(entryName, l2tp), 0u);
    EXPECT_EQ(dialer.entry(entryName), l2tp);
    EXPECT_EQ(dialer.credentials(entryName), std::nullopt);

    EXPECT_EQ(dialer.deleteEntry(entryName), 0u);
    EXPECT_EQ(dialer.validateEntryName(entryName), 0u);
    EXPECT_EQ(dialer.entry(entryName), std::nullopt);

    // An empty or blank name, a leading dot, and the characters '/', ':' and '*' are refused both
    // by validation and by writeEntry.
    for (const char* bad : {"", "  ", ".hidden", "a/b", "a:b", "a*b"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(dialer.validateEntryName(QString::fromUtf8(bad)), 0u);
        EXPECT_NE(dialer.writeEntry(QString::fromUtf8(bad), pptp), 0u);
    }
}

// For each code from 600 to 800, the text must not contain the number itself. A code with no text
// of its own gets a generic text that includes the number.
TEST(EmulatedDialerTest, ErrorTextsCoverTheDialErrors) {
    VirtualScheduler scheduler;
    EmulatedDialer dialer(scheduler, QString());
    EXPECT_TRUE(dialer.errorText(691).contains(QStringLiteral("password")));
    EXPECT_TRUE(dialer.errorText(718).contains(QStringLiteral("timed out")));
    EXPECT_TRUE(dialer.errorText(800).startsWith(QStringLiteral("Unable to establish the VPN connection")));
    EXPECT_FALSE(dialer.errorText(930).isEmpty());
    const QString generic = dialer.errorText(12345);
    EXPECT_TRUE(generic.contains(QStringLiteral("12345")));
    for (quint32 code = 600; code <= 800; ++code) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(dialer.errorText(code).contains(QString::number(code)));
    }
}

// The option bits the test expects on every entry, whatever the protocol or encryption.
constexpr quint32 always = DialOption::remoteDefaultGateway | DialOption::ipHeaderCompression |
                           DialOption::swCompression | DialOption::requireDataEncryption |
                           DialOption::requireEncryptedPw | DialOption::requireMsChap2 | DialOption::custom |
                           DialOption::previewPhoneNumber | DialOption::previewUserPw;
// Added to `always` whenever the entry does not require the strongest encryption, which is every
// L2TP entry and every PPTP entry built without `strong`.
constexpr quint32 weaker = DialOption::requirePap | DialOption::requireChap | DialOption::requireMsChap;

// Only language mode 2 gives the "WAN Miniport" device names; modes 0, 1 and 3 give the other
// name. PPTP with `strong` gets RequireMax and no weaker options, and L2TP stays Optional either
// way. Entry type, device type, server address, idle value and the absent promoteAlternates bit
// are the same in every case.
TEST(DialEntryBuilderTest, EntryFollowsProtocolEncryptionAndLanguage) {
    struct Case {
        DialProtocol protocol;
        bool strong;
        int languageMode;
        const char* deviceName;
        VpnStrategy strategy;
        EncryptionType encryption;
        quint32 options;
    };
    const Case cases[] = {
        {DialProtocol::Pptp, true, 1, "WAN 微型端口 (PPTP)", VpnStrategy::PptpFirst, EncryptionType::RequireMax,
         always},
        {DialProtocol::Pptp, false, 1, "WAN 微型端口 (PPTP)", VpnStrategy::PptpFirst, EncryptionType::Optional,
         always | weaker},
        {DialProtocol::L2tp, false, 1, "WAN 微型端口 (L2TP)", VpnStrategy::L2tpOnly, EncryptionType::Optional,
         always | weaker},
        // Strong encryption never applies to L2TP.
        {DialProtocol::L2tp, true, 1, "WAN 微型端口 (L2TP)", VpnStrategy::L2tpOnly, EncryptionType::Optional,
         always | weaker},
        {DialProtocol::Pptp, true, 2, "WAN Miniport (PPTP)", VpnStrategy::PptpFirst, EncryptionType::RequireMax,
         always},
        {DialProtocol::L2tp, false, 2, "WAN Miniport (L2TP)", VpnStrategy::L2tpOnly, EncryptionType::Optional,
         always | weaker},
        {DialProtocol::Pptp, false, 3, "WAN 微型端口 (PPTP)", VpnStrategy::PptpFirst, EncryptionType::Optional,
         always | weaker},
        {DialProtocol::L2tp, false, 3, "WAN 微型端口 (L2TP)", VpnStrategy::L2tpOnly, EncryptionType::Optional,
         always | weaker},
        {DialProtocol::Pptp, true, 0, "WAN 微型端口 (PPTP)", VpnStrategy::PptpFirst, EncryptionType::RequireMax,
         always},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deviceName << " strong=" << c.strong << " mode=" << c.languageMode);
        const DialEntry entry = buildDialEntry(QStringLiteral("vpn.example.net"), c.protocol, c.strong, c.languageMode);
        EXPECT_EQ(entry.entryType, 2u);
        EXPECT_EQ(entry.deviceType, QStringLiteral("vpn"));
        EXPECT_EQ(entry.deviceName, QString::fromUtf8(c.deviceName));
        EXPECT_EQ(entry.serverAddress, QStringLiteral("vpn.example.net"));
        EXPECT_EQ(entry.vpnStrategy, c.strategy);
        EXPECT_EQ(entry.encryptionType, c.encryption);
        EXPECT_EQ(entry.options, c.options);
        EXPECT_EQ(entry.options & DialOption::promoteAlternates, 0u);
        EXPECT_EQ(entry.idleDisconnectSeconds, 0xFFFFFFFFu);
    }
}

} // namespace
} // namespace qovane
