/*
 * Covers how the connection engine chooses PPTP or L2TP for a dial entry and how it prepares the
 * system before an L2TP dial. A rig supplies a catalog line, whose third catalogLine argument is
 * the line's L2TP status, and the radio buttons on its window. Connecting builds the entry. When
 * preparation applies, the engine sets ProhibitIpSec, restarts the dial-up services over 16 s of
 * virtual time, and only then dials. INI-style rig scenarios vary what the system already has. The
 * tests read the outcome from the dialer entry, the rig's services record, the window messages and
 * the scheduler clock.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/ConnectionRig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qovane {
namespace {

using testing::catalogLine;
using testing::ConnectionRig;

const QString lineHost = QStringLiteral("203.0.113.10");

// --- Connection mode ---------------------------------------------------------------------------

struct ModeCase {
    // Status text passed as the catalog line's third argument.
    const char* l2tpstatus;
    // Object name of the radio button to check; an empty name checks none.
    const char* radio;
    VpnStrategy strategy;
    // Whether the service restart runs before the dial.
    bool prepared;
};

class ModeDecisionTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeDecisionTest, LineStatusAndRadioButtonsChooseTheProtocol) {
    const ModeCase& c = GetParam();
    ConnectionRig rig; // the dial-up service has no ProhibitIpSec yet: preparing shows a notice
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QString::fromLatin1(c.l2tpstatus)));
    // rb_lp2p is unchecked first so that only the case's button ends up checked; with the empty
    // name nothing is checked.
    rig.window.setChecked(QStringLiteral("rb_lp2p"), false);
    rig.window.setChecked(QLatin1String(c.radio), true);

    rig.connect();
    // Prepared cases need the full 16 s restart before the dial goes on; unprepared ones are read
    // at once.
    rig.scheduler.advance(c.prepared ? 16000 : 0); // the dial-up services restart first

    const auto entry = rig.dialer.entry(rig.state.dial.entryName);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->vpnStrategy, c.strategy);
    // The encryption box is checked: only a PPTP entry gets the strong form.
    EXPECT_EQ(entry->encryptionType,
              c.strategy == VpnStrategy::L2tpOnly ? EncryptionType::Optional : EncryptionType::RequireMax);
    EXPECT_EQ(!rig.services.startedServices().isEmpty(), c.prepared);
}

// Status "1" follows the button: pptp gives PptpFirst, lp2p gives prepared L2tpOnly. Status "2"
// gives PptpFirst even with lp2p. Statuses "3" and "0" give L2tpOnly despite rb_pptp, and only "3"
// prepares.
INSTANTIATE_TEST_SUITE_P(Table, ModeDecisionTest,
                         ::testing::Values(ModeCase{"1", "rb_pptp", VpnStrategy::PptpFirst, false},
                                           ModeCase{"1", "rb_lp2p", VpnStrategy::L2tpOnly, true},
                                           ModeCase{"2", "rb_lp2p", VpnStrategy::PptpFirst, false},
                                           ModeCase{"3", "rb_pptp", VpnStrategy::L2tpOnly, true},
                                           ModeCase{"0", "rb_pptp", VpnStrategy::L2tpOnly, false},
                                           // Neither radio button chosen: L2TP, unprepared.
                                           ModeCase{"1", "", VpnStrategy::L2tpOnly, false}));

TEST(ConnectFlowTest, AStatusThatIsNoNumberStopsWithControlsLockedUntilDisconnect) {
    ConnectionRig rig;
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("x")));
    rig.connect();
    // A status that is not a number stops the flow with this conversion message, and the connect
    // button stays disabled; only the disconnect gives it back.
    EXPECT_EQ(rig.window.lastMessage(), "'x' is not a valid integer value");
    EXPECT_FALSE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    rig.engine->disconnectClicked();
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
}

// --- L2TP preparation --------------------------------------------------------------------------

TEST(L2tpPreparationTest, FirstL2tpDialSetsTheValueRestartsTheServicesAndGoesOn) {
    ConnectionRig rig;
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("3")));
    rig.connect();
    // At 15 999 ms the restart still holds the flow; the last millisecond lets it start polling
    // the dial.
    rig.scheduler.advance(15999);
    EXPECT_FALSE(rig.engine->isPollingDialProgress()) << "the services are still restarting";
    rig.scheduler.advance(1);

    EXPECT_EQ(rig.window.messages.first().text, "1、Setting L2TP parameters, please wait for 10 seconds\r\n\r\n"
                                                "2、If there is a special problem, please restart your computer");
    EXPECT_EQ(rig.services.prohibitIpSec().number, 1u);
    // Exactly one process is ended before the restart.
    EXPECT_EQ(rig.services.terminated(), std::vector<quint32>{1048});
    // Each service is started twice, in this order, so the expected list runs AudioSrv, AudioSrv,
    // CryptSvc, CryptSvc and so on.
    const QStringList order = {"AudioSrv", "CryptSvc", "RasMan", "Dhcp", "lanmanworkstation", "netman"};
    QStringList twice;
    for (const QString& name : order)
        twice << name << name;
    EXPECT_EQ(rig.services.startedServices(), twice);
    // Exactly 16 000 ms have passed, so the dial follows the restart with no further delay.
    EXPECT_EQ(rig.scheduler.elapsedMs(), 16000);
    EXPECT_TRUE(rig.window.textHistory.contains(std::pair{
        QStringLiteral("statuslabel"), QStringLiteral("Setting L2TP parameters, please wait for 10 seconds...")}));
    EXPECT_TRUE(rig.engine->isPollingDialProgress());
}

TEST(L2tpPreparationTest, AnExitDuringThePreparationDialsNothing) {
    ConnectionRig rig;
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("3")));
    // The exit fires 5 s in, in the middle of the 16 s restart.
    rig.scheduler.singleShot(5000, [&rig] {
        rig.engine->shutDown();
        rig.engine->removeDialEntry();
    });
    rig.connect();
    rig.scheduler.advance(20000);
    EXPECT_TRUE(rig.dialer.connections().empty());
    // The prepared flow's entry is removed as well, not just left undialled.
    EXPECT_FALSE(rig.dialer.entry(rig.state.dial.entryName));
    EXPECT_FALSE(rig.engine->isPollingDialProgress());
}

struct PreparedCase {
    const char* label;
    const char* scenario;
    // Whether the "Setting L2TP" notice is shown.
    bool notice;
    // Whether any service was started.
    bool restarted;
    // Whether one connection exists after 16 s.
    bool dialled;
};

class PreparedSystemTest : public ::testing::TestWithParam<PreparedCase> {};

TEST_P(PreparedSystemTest, PreparationDependsOnWhatTheSystemHas) {
    const PreparedCase& c = GetParam();
    // The scenario text configures the rig's simulated dial services.
    ConnectionRig rig(QString::fromUtf8(c.scenario));
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("3")));
    rig.connect();
    rig.scheduler.advance(16000);
    // Every message is searched, because the notice need not be the last one.
    const bool noticeShown = std::any_of(rig.window.messages.begin(), rig.window.messages.end(),
                                         [](const auto& m) { return m.text.startsWith("1、Setting L2TP"); });
    EXPECT_EQ(noticeShown, c.notice);
    EXPECT_EQ(!rig.services.startedServices().isEmpty(), c.restarted);
    EXPECT_EQ(rig.dialer.connections().size(), c.dialled ? 1u : 0u);
    if (!c.dialled) {
        // Without the dial service nothing is dialled; the last message says so and the connect
        // button is enabled again.
        EXPECT_EQ(rig.window.lastMessage(), "System error, does not support L2TP, will be linked with Mode 1");
        EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    }
}

// alreadySet skips both the notice and the restart; setToZero does both; noServiceHost shows the
// notice but restarts nothing; noDialService does none of it and dials nothing.
INSTANTIATE_TEST_SUITE_P(
    Systems, PreparedSystemTest,
    ::testing::Values(PreparedCase{"alreadySet", "[dial_services]\nprohibit_ipsec=1\n", false, false, true},
                      PreparedCase{"setToZero", "[dial_services]\nprohibit_ipsec=0\n", true, true, true},
                      PreparedCase{"noServiceHost", "[dial_services]\nnetsvc_host=no\n", true, false, true},
                      PreparedCase{"noDialService", "[dial_services]\nparameters=missing\n", false, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(L2tpPreparationTest, NoServiceHostMeansNoPause) {
    ConnectionRig rig(QStringLiteral("[dial_services]\nnetsvc_host=no\n"));
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("3")));
    rig.connect();
    // With no service host, no time passes, yet ProhibitIpSec is still set to 1.
    EXPECT_EQ(rig.scheduler.elapsedMs(), 0);
    EXPECT_EQ(rig.services.prohibitIpSec().number, 1u);
}

// The hidden menu command restarts the services only once the user agrees, and says it is done.
TEST(L2tpPreparationTest, TheForcedSettingAsksFirst) {
    // A fresh rig for each answer, so the two runs share no state.
    for (const bool agreed : {false, true}) {
        ConnectionRig rig;
        rig.window.answerYes = agreed;
        rig.engine->forceL2tpSettings();
        EXPECT_EQ(rig.services.terminated().size(), agreed ? 1u : 0u) << agreed;
        rig.scheduler.advance(15999);
        // Even when the user agreed, the question stays the last message at 15 999 ms; the
        // completion notice comes only at 16 000.
        EXPECT_EQ(rig.window.lastMessage(), QStringLiteral("Will force L2TP settings ?")) << "still restarting";
        rig.scheduler.advance(1);
        // When declined, nothing is terminated and the question remains the last message.
        EXPECT_EQ(rig.window.lastMessage(), agreed ? QStringLiteral("Have finished setting!\r\n\r\nTry to connect")
                                                   : QStringLiteral("Will force L2TP settings ?"))
            << agreed;
    }
}

} // namespace
} // namespace qovane
