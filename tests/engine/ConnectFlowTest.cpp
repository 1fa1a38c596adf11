/*
 * Tests for the connect flow, driven through ConnectionRig, which puts the emulated dialer,
 * service, window, scheduler and browser cleaner around the engine. Parameterised credential cases
 * trace how a line's mark decides whether the service is asked for authorization, and how each
 * form of answer becomes the dial credentials. Group-line tests cover how candidate members are
 * gathered from a group line's key and how the picked member is dialled. Further tests cover the
 * checks before a dial, cache cleaning, dial-start failures, rotation arming, the protocol label,
 * and the time-based entry name and session id.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/ConnectionRig.h"

#include "core/text/Base64Text.h"
#include "engine/dial/GroupLines.h"
#include "engine/dial/SessionIdentifiers.h"
#include "protocol/Md5.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::catalogLine;
using testing::ConnectionRig;
using Call = EmulatedBrowserCleaner::Call;

const QString lineHost = QStringLiteral("203.0.113.10");

// Builds the name as the issued-credentials answer carries it, Base64-encoded twice.
QString issuedName(const QString& name) {
    return base64EncodeText(base64EncodeText(name));
}

// --- Credentials ---------------------------------------------------------------------------

struct CredentialCase {
    const char* label;
    const char* marknum;
    std::optional<QString> answer; // nothing: the service is not asked
    QString user;                  // empty: no dial
    QString password;
    bool statusReportOff;
    QString message;
    QString status;
};

class CredentialPathTest : public ::testing::TestWithParam<CredentialCase> {};

TEST_P(CredentialPathTest, DialsWithTheCredentialsTheMarkAndTheAnswerGive) {
    const CredentialCase& c = GetParam();
    ConnectionRig rig;
    const ProtocolConstants& protocol = rig.config.protocol;
    rig.useLine(catalogLine(lineHost, QString::fromLatin1(c.marknum), QStringLiteral("2")));
    if (c.answer)
        rig.service.answers[ServiceRequest::LineAuthorization] = *c.answer;
    // Seeds the opposite of the expected value, so the assertion proves that the flow writes the
    // field.
    rig.state.dial.statusReportOff = !c.statusReportOff; // the flow must set it either way

    rig.connect();

    const auto asked = rig.service.sent(ServiceRequest::LineAuthorization);
    // Marks 1 and 4 dial without asking the service; every other mark asks once, with the host,
    // the account, its password and an MD5 check code.
    if (QLatin1String(c.marknum) == QLatin1String("1") || QLatin1String(c.marknum) == QLatin1String("4")) {
        EXPECT_TRUE(asked.isEmpty());
    } else {
        ASSERT_EQ(asked.size(), 1);
        const QString checkCode = md5Hex(QStringLiteral("seeda") + protocol.checkCodeWord + QStringLiteral("seedb"));
        EXPECT_EQ(asked.first().values, (QList<QString>{lineHost, "alice", "secret", checkCode}));
    }
    const auto credentials = rig.dialer.credentials(rig.state.dial.entryName);
    // No credentials means no dial: progress is not polled and the connect button is enabled
    // again.
    if (c.user.isEmpty()) {
        EXPECT_FALSE(credentials);
        EXPECT_FALSE(rig.engine->isPollingDialProgress());
        EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    } else {
        ASSERT_TRUE(credentials);
        EXPECT_EQ(credentials->first, c.user);
        EXPECT_EQ(credentials->second, c.password);
        EXPECT_EQ(rig.state.dial.statusReportOff, c.statusReportOff);
        EXPECT_TRUE(rig.engine->isPollingDialProgress());
    }
    EXPECT_EQ(rig.window.lastMessage(), c.message);
    if (!c.status.isEmpty()) {
        EXPECT_EQ(rig.status(), c.status);
    }
}

const ProtocolConstants protocol;
const QString unableToQuery =
    QStringLiteral("Unable to query the server line information, please try connecting again or try again later.");

// Traced examples: mark 1 dials the account as is, and mark 4 adds the realm prefix. The token
// answer keeps the account, an issued pair gives the decoded name and unscrambled password with
// status reporting on, and a name-only answer changes only the user. An unknown answer shows a
// message, an empty one sets a status, and mark 8 behaves like 2.
INSTANTIATE_TEST_SUITE_P(
    Marks, CredentialPathTest,
    ::testing::Values(CredentialCase{"own", "1", std::nullopt, "alice", "secret", true, {}, {}},
                      CredentialCase{"realm", "4", std::nullopt, "rarorarur04\\alice", "secret", true, {}, {}},
                      CredentialCase{"ownToken", "2", protocol.ownCredentialsToken, "alice", "secret", true, {}, {}},
                      CredentialCase{"issued",
                                     "2",
                                     issuedName("dial7") + protocol.issuedCredentialsSeparator +
                                         scramblePassword("pw9", {}),
                                     "dial7",
                                     "pw9",
                                     false,
                                     {},
                                     {}},
                      CredentialCase{"issuedName",
                                     "2",
                                     QStringLiteral("x") + protocol.issuedUserSeparator + issuedName("dial8"),
                                     "dial8",
                                     "secret",
                                     true,
                                     {},
                                     {}},
                      CredentialCase{"unknownForm", "2", QStringLiteral("busy"), {}, {}, true, unableToQuery, {}},
                      CredentialCase{"noAnswer",
                                     "2",
                                     QString(),
                                     {},
                                     {},
                                     true,
                                     {},
                                     "network quality is poor, please try connecting again or try again later"},
                      CredentialCase{"otherMark", "8", protocol.ownCredentialsToken, "alice", "secret", true, {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Group lines ---------------------------------------------------------------------------

QList<std::pair<QString, QString>> groupCatalog(const QString& modekey) {
    // Four ordinary lines and one group line, whose mode key (the fifth argument) selects its
    // members.
    return {{QStringLiteral("日本 01"), catalogLine("192.0.2.1", "1", "1")},
            {QStringLiteral("香港 01"), catalogLine("192.0.2.2", "4", "2")},
            {QStringLiteral("香港 02"), catalogLine("192.0.2.3", "1", "3")},
            {QStringLiteral("美国 03"), catalogLine("192.0.2.4", "1", "1")},
            {QStringLiteral("日本 任选"), catalogLine("192.0.2.9", "1", "1", "2", modekey)}};
}

// Writes the pairs as one catalogue section and lists the candidate hosts in the order
// groupCandidates returns them.
QStringList candidateHosts(const QString& modekey) {
    QString text = QStringLiteral("[Lines]\n");
    for (const auto& [name, value] : groupCatalog(modekey))
        text += name + u'=' + value + u'\n';
    QStringList hosts;
    for (const DialTarget& target : groupCandidates(*LineCatalog::parse(text), modekey, {}))
        hosts.append(target.host);
    return hosts;
}

// "&" separates alternatives and "|" joins words that must all appear. For "香港&01", 日本 01 matches
// "01", 香港 01 matches both alternatives, and 香港 02 matches "香港", giving .1, .2, .2, .3; the group
// line itself is never a candidate.
TEST(GroupLineTest, CandidatesAppearOncePerMatchingAlternative) {
    EXPECT_EQ(candidateHosts(QStringLiteral("日本|01&香港")), (QStringList{"192.0.2.1", "192.0.2.2", "192.0.2.3"}));
    EXPECT_EQ(candidateHosts(QStringLiteral("香港&01")),
              (QStringList{"192.0.2.1", "192.0.2.2", "192.0.2.2", "192.0.2.3"}));
    // The empty alternative after a trailing "&" matches every ordinary line once more.
    EXPECT_EQ(candidateHosts(QStringLiteral("美国&")),
              (QStringList{"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4", "192.0.2.4"}));
    EXPECT_TRUE(candidateHosts(QStringLiteral("台湾")).isEmpty());
}

TEST(GroupLineTest, TheChosenMemberIsDialledWithItsOwnMarkAndMode) {
    ConnectionRig rig;
    rig.useCatalog(groupCatalog(QStringLiteral("日本|01&香港")), QStringLiteral("日本 任选"));
    int offered = 0;
    rig.pickIndex = [&offered](int count) {
        offered = count;
        return 1;
    };
    rig.connect();
    EXPECT_EQ(offered, 3);
    EXPECT_EQ(rig.state.dial.serverAddress, "192.0.2.2");
    // The realm-prefixed name and the strategy come from the chosen member's mark 4 and mode 2,
    // not from the group line's own.
    EXPECT_EQ(rig.state.dial.userName, "rarorarur04\\alice");
    EXPECT_EQ(rig.dialer.entry(rig.state.dial.entryName)->vpnStrategy, VpnStrategy::PptpFirst);
}

TEST(GroupLineTest, AGroupWithoutMembersStopsWithControlsLocked) {
    ConnectionRig rig;
    rig.useCatalog(groupCatalog(QStringLiteral("台湾")), QStringLiteral("日本 任选"));
    rig.connect();
    // No member matches "台湾", so the pick fails with this message and the controls stay locked.
    EXPECT_EQ(rig.window.lastMessage(), "List index out of bounds (0)");
    EXPECT_FALSE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    EXPECT_FALSE(rig.engine->isPollingDialProgress());
}

// Leading blanks are dropped, a space splits like the separator, empty items are kept, quotes
// group text, and a doubled quote inside quotes gives one quote.
TEST(ListItemsTest, SplitsTheWayTheServiceSelectorsAreWritten) {
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"a|b", {"a", "b"}},
        {"  a|b", {"a", "b"}},
        {"a b|c", {"a", "b", "c"}},
        {"a||b", {"a", "", "b"}},
        {"a|", {"a", ""}},
        {"\"x y\"|z", {"x y", "z"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitListItems(QString::fromUtf8(c.text), u'|'), c.items) << c.text;
}

// --- Steps before the dial -------------------------------------------------------------------

TEST(ConnectFlowTest, RefusedSettingsChangeNothing) {
    ConnectionRig rig;
    rig.useLine(catalogLine(lineHost, "1", "1"));
    // Checking both of these options together is refused with a single warning before anything is
    // dialled.
    rig.window.setChecked(QStringLiteral("aclcheck"), true);
    rig.window.setChecked(QStringLiteral("redialcheck"), true);
    rig.connect();
    ASSERT_EQ(rig.window.messages.size(), 1);
    EXPECT_EQ(rig.window.messages.first().kind, MessageKind::Warning);
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    EXPECT_FALSE(rig.engine->isPollingDialProgress());
}

TEST(ConnectFlowTest, AnEmptyLineBoxOnlyTakesTheFocus) {
    ConnectionRig rig;
    rig.useLine(catalogLine(lineHost, "1", "1"));
    // A blank line box only moves the focus; the connect button stays enabled and the rotation
    // node keeps its value of 7.
    rig.window.setText(QStringLiteral("IPAddrTxt"), QStringLiteral("  "));
    rig.connect();
    EXPECT_EQ(rig.window.focused, "IPAddrTxt");
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    EXPECT_EQ(rig.state.lines.rotationNode, 7u);
}

TEST(ConnectFlowTest, AMissingLineValueIsReportedAndKeepsTheControlsLocked) {
    ConnectionRig rig;
    rig.useLine(catalogLine(lineHost, "1", "1"));
    // A name missing from the catalogue shows this error and leaves the controls locked.
    rig.window.setText(QStringLiteral("IPAddrTxt"), QStringLiteral("Gone 09"));
    rig.connect();
    EXPECT_EQ(rig.window.lastMessage(), "Error occurred, please close the program to run");
    EXPECT_FALSE(rig.window.isEnabled(QStringLiteral("btn_conn")));
}

TEST(ConnectFlowTest, CacheCleaningRunsBeforeTheUsersConnectOnlyAndAFailureStopsIt) {
    ConnectionRig rig;
    rig.useLine(catalogLine(lineHost, "1", "2"));
    rig.window.setChecked(QStringLiteral("acldelcheck"), true);
    // A rotation connect never cleans the cache, even with cleaning checked.
    rig.connectForRotation();
    EXPECT_TRUE(rig.cleaner.calls().isEmpty());
    rig.engine->disconnectClicked();

    // A failing cookie clear stops the connect after its status line, with no message and no dial.
    rig.cleaner.setFailing(Call::ClearCookies);
    rig.connect();
    EXPECT_EQ(rig.cleaner.calls(), QList<Call>{Call::ClearCookies});
    EXPECT_EQ(rig.status(), "cleaning IE cache and cookies");
    EXPECT_TRUE(rig.window.messages.isEmpty());
    EXPECT_TRUE(rig.dialer.connections().empty());

    // Once the cleaner works, the calls are cookies and then cache, appended after the failed
    // cookie call, and one dial follows.
    rig.cleaner.setFailing(Call::ClearCookies, false);
    rig.connect();
    EXPECT_EQ(rig.cleaner.calls(), (QList<Call>{Call::ClearCookies, Call::ClearCookies, Call::ClearCache}));
    EXPECT_EQ(rig.dialer.connections().size(), 1u);
}

TEST(ConnectFlowTest, ADialThatCannotStartShowsTheCodeAndFreesTheControls) {
    ConnectionRig rig(QStringLiteral("[dial_services]\nprohibit_ipsec=1\n")); // L2TP needs no preparation
    rig.useLine(catalogLine(lineHost, "1", "1"));
    // Another program's dial holds the dial-up network.
    rig.dialer.writeEntry(QStringLiteral("other"), DialEntry{});
    ASSERT_EQ(rig.dialer.dial(QStringLiteral("other"), QStringLiteral("u"), QStringLiteral("p")).error, 0u);
    rig.connect();
    // The dial error 756 is shown with the dialer's own text, and the entry that was written for
    // this dial is removed.
    EXPECT_EQ(rig.status(), QStringLiteral("Error cole:756-") + rig.dialer.errorText(756));
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    EXPECT_FALSE(rig.dialer.entry(rig.state.dial.entryName));
}

TEST(ConnectFlowTest, RemovingTheEntryBeforeAnyAttemptLeavesOtherConnectionsAlone) {
    ConnectionRig rig;
    rig.dialer.writeEntry(QStringLiteral("other"), DialEntry{});
    const DialStart other = rig.dialer.dial(QStringLiteral("other"), QStringLiteral("u"), QStringLiteral("p"));
    // With no attempt made, no entry name is set, so removeDialEntry must leave the other
    // program's entry and its connection alone.
    rig.scheduler.advance(2000);
    ASSERT_TRUE(rig.state.dial.entryName.isEmpty());
    rig.engine->removeDialEntry();
    EXPECT_EQ(rig.dialer.connectionStatus(other.handle), DialProgress::Connected);
    EXPECT_TRUE(rig.dialer.entry(QStringLiteral("other")));
}

TEST(ConnectFlowTest, UserConnectArmsRotationAndTheTwinLeavesItAlone) {
    ConnectionRig rig;
    rig.useLine(catalogLine(lineHost, "1", "1"));
    rig.window.setChecked(QStringLiteral("aclcheck"), true);
    // A rotation time of 30 in the box gives a 40000 ms timer interval.
    rig.window.setText(QStringLiteral("acltime"), QStringLiteral("30"));
    rig.connectForRotation();
    EXPECT_FALSE(rig.engine->rotationTimer().isActive());
    rig.connect();
    EXPECT_TRUE(rig.engine->rotationTimer().isActive());
    EXPECT_EQ(rig.engine->rotationTimer().interval(), 40000);
    // The twin's flow, cancelled by the user's, waits in the dial services' restart; it ends
    // once its pause is over, rather than stay suspended when the rig goes.
    rig.scheduler.advance(20000);
}

TEST(ConnectFlowTest, ProtocolLabelFollowsTheRadioButtons) {
    ConnectionRig rig(QString(), language::simplifiedChinese);
    rig.engine->pptpModeChosen();
    EXPECT_EQ(rig.window.text(QStringLiteral("protocollabel")), "模式: 模式一");
    rig.engine->l2tpModeChosen();
    EXPECT_EQ(rig.window.text(QStringLiteral("protocollabel")), "模式: 模式二");
}

// --- Identifiers ---------------------------------------------------------------------------

TEST(SessionIdentifiersTest, NamesCarryTheTimeWithoutLeadingZeros) {
    // Month and day keep two digits, while hour, minute, second and milliseconds lose leading
    // zeros: 07, 12, 9, 5, 3, 45 gives "071295345".
    const QDate day(2026, 7, 12);
    EXPECT_EQ(dialEntryNameAt(QDateTime(day, QTime(9, 5, 3, 45))), "071295345");
    EXPECT_EQ(dialEntryNameAt(QDateTime(day, QTime(9, 5, 3, 7))), "071295307");
    EXPECT_EQ(dialEntryNameAt(QDateTime(day, QTime(23, 59, 59, 999))), "0712235959999");
    int digit = 0;
    // The session id is the year followed by the same time digits, then eight digits from the
    // generator, here 0 to 7.
    EXPECT_EQ(sessionUniqueIdAt(QDateTime(day, QTime(9, 5, 3, 45)), [&digit] { return digit++ % 10; }), "2026071295345"
                                                                                                        "01234567");
}

} // namespace
} // namespace qovane
