/*
 * Checks that a connection flow left waiting on a delayed service answer, an L2TP preparation or a
 * rotation pause ends without effect once something newer takes over. Each test drives a rig on
 * its virtual scheduler. It starts a flow and advances time so the flow is mid-wait. It then cuts
 * in with a user disconnect, a second connect, an exit or the engine's destruction, and advances
 * well past the wait. The assertions read the rig's dialer, dial state, controls and timers to
 * confirm that the stale flow resumed and did nothing.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/RotationRig.h"

#include "core/text/Base64Text.h"

#include <gtest/gtest.h>

#include <functional>

namespace qovane {
namespace {

using testing::catalogLine;
using testing::RotationRig;

// Host for the lines whose authorization answer the tests delay; the newer-flow test pairs it with
// a second line at hostOf("B").
const QString trackedHost = QStringLiteral("203.0.113.10");

// The user's disconnect comes while a flow waits; once the wait is over, the flow must neither
// dial nor touch the controls the disconnect gave back.
struct WaitCase {
    const char* name;
    // Starts a flow and leaves it waiting.
    std::function<void(RotationRig&)> startWaiting;
};

class DisconnectWhileWaitingTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(DisconnectWhileWaitingTest, NothingIsDialledAndTheControlsStayIdle) {
    RotationRig rig;
    GetParam().startWaiting(rig);

    rig.engine->disconnectClicked();
    // The status is captured right after the disconnect, so any text the resumed flow writes later
    // shows up as a difference.
    const QString statusAfterDisconnect = rig.status();
    // 30 s is longer than every wait the cases set up: the 5 s authorization answer, the 16 s
    // service restart and the rotation pause.
    rig.scheduler.advance(30000);

    EXPECT_TRUE(rig.dialer.connections().empty());
    EXPECT_EQ(rig.state.dial.handle, 0u);
    EXPECT_FALSE(rig.state.dial.connected);
    EXPECT_FALSE(rig.engine->isPollingDialProgress());
    EXPECT_FALSE(rig.engine->isConnecting());
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    EXPECT_EQ(rig.status(), statusAfterDisconnect);
    // For the RotationPause case, the disconnect must also leave automatic line changing stopped.
    EXPECT_FALSE(rig.engine->rotationTimer().isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Waits, DisconnectWhileWaitingTest,
    ::testing::Values(WaitCase{"LineAuthorization",
                               [](RotationRig& rig) {
                                   const ProtocolConstants& protocol = rig.config.protocol;
                                   rig.useLine(catalogLine(trackedHost, QStringLiteral("2"), QStringLiteral("2")));
                                   // The answer is a twice-encoded name, the protocol's separator
                                   // and a scrambled password; its 5 s delay means the flow is
                                   // still waiting after the 1 s advance below.
                                   rig.service.answers[ServiceRequest::LineAuthorization] =
                                       base64EncodeText(base64EncodeText("dial7")) +
                                       protocol.issuedCredentialsSeparator + scramblePassword("pw9", protocol.scramble);
                                   rig.service.delaysMs[ServiceRequest::LineAuthorization] = 5000;
                                   rig.connect();
                                   rig.scheduler.advance(1000);
                               }},
                      WaitCase{"L2tpPreparation",
                               [](RotationRig& rig) {
                                   rig.useLine(catalogLine(trackedHost, QStringLiteral("1"), QStringLiteral("3")));
                                   rig.connect();
                                   // 3 s falls inside the preparation, which holds the flow for 16
                                   // s before it dials.
                                   rig.scheduler.advance(3000);
                               }},
                      WaitCase{"RotationPause",
                               [](RotationRig& rig) {
                                   rig.autoChangeEvery("30");
                                   rig.connectTo(QStringLiteral("A"));
                                   // With changes every "30", the advance totals 39 000 ms.
                                   rig.scheduler.advance(40000 - 2000 +
                                                         1000); // a second into the pause before the dial
                               }}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST(NewerFlowTest, ANewerConnectWhileTheAuthorizationWaitsDialsOnlyTheNewerLine) {
    RotationRig rig;
    const ProtocolConstants& protocol = rig.config.protocol;
    rig.useCatalog(
        {{QStringLiteral("Line 01"), catalogLine(trackedHost, QStringLiteral("2"), QStringLiteral("2"))},
         {QStringLiteral("B"), catalogLine(RotationRig::hostOf("B"), QStringLiteral("1"), QStringLiteral("2"))}},
        QStringLiteral("Line 01"));
    rig.service.answers[ServiceRequest::LineAuthorization] = base64EncodeText(base64EncodeText("dial7")) +
                                                             protocol.issuedCredentialsSeparator +
                                                             scramblePassword("pw9", protocol.scramble);
    rig.service.delaysMs[ServiceRequest::LineAuthorization] = 5000;
    rig.connect();
    rig.scheduler.advance(1000);

    rig.connectTo(QStringLiteral("B")); // own-credential line: dials at once
    rig.scheduler.advance(10000);

    EXPECT_EQ(rig.dialledLine(), "B");
    EXPECT_TRUE(rig.state.dial.connected);
    // ASSERT because a second connection would mean the older flow dialled as well.
    ASSERT_EQ(rig.dialer.connections().size(), 1u);
}

TEST(NewerFlowTest, TheExitWhileTheAuthorizationWaitsLeavesNothingDialled) {
    RotationRig rig;
    const ProtocolConstants& protocol = rig.config.protocol;
    rig.useLine(catalogLine(trackedHost, QStringLiteral("2"), QStringLiteral("2")));
    rig.service.answers[ServiceRequest::LineAuthorization] = base64EncodeText(base64EncodeText("dial7")) +
                                                             protocol.issuedCredentialsSeparator +
                                                             scramblePassword("pw9", protocol.scramble);
    rig.service.delaysMs[ServiceRequest::LineAuthorization] = 5000;
    rig.connect();
    rig.scheduler.advance(1000);
    // Exit while the authorization answer is still 4 s away.
    rig.engine->shutDown();
    rig.engine->removeDialEntry();
    // 20 s lets the answer arrive at 5 s and anything it would start run out.
    rig.scheduler.advance(20000);
    EXPECT_TRUE(rig.dialer.connections().empty());
    EXPECT_EQ(rig.state.dial.handle, 0u);
}

TEST(NewerFlowTest, AnEngineDestroyedWhileTheAuthorizationWaitsIsNotTouched) {
    // The rig is held by pointer so the engine alone can be reset while the scheduler and dialer
    // stay alive.
    auto rig = std::make_unique<testing::ConnectionRig>();
    const ProtocolConstants& protocol = rig->config.protocol;
    rig->useLine(catalogLine(trackedHost, QStringLiteral("2"), QStringLiteral("2")));
    rig->service.answers[ServiceRequest::LineAuthorization] = base64EncodeText(base64EncodeText("dial7")) +
                                                              protocol.issuedCredentialsSeparator +
                                                              scramblePassword("pw9", protocol.scramble);
    rig->service.delaysMs[ServiceRequest::LineAuthorization] = 5000;
    rig->connect();
    rig->scheduler.advance(1000);
    // The scheduler outlives the engine here, so the waiting flow resumes against a dead engine
    // unless it notices it was cancelled.
    VirtualScheduler& scheduler = rig->scheduler;
    rig->engine.reset();
    scheduler.advance(10000);
    // An empty dialer shows that the resumed flow noticed it was cancelled and dialled nothing for
    // the destroyed engine.
    EXPECT_TRUE(rig->dialer.connections().empty());
}

} // namespace
} // namespace qovane
