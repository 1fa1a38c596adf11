/*
 * Drives IpRotation through RotationRig on a virtual scheduler clock. The tests check when
 * automatic line changes fire, which tree row each change dials, and how cleaning failures, dial
 * failures, silent lines, the hotkey and the one-click command affect the timer and the cool-down.
 * Each test arms a change interval or the hotkey, connects to a named row, then advances the clock
 * in exact milliseconds and reads back the dialled line, the dial state and the window texts. The
 * timings rest on three facts: connectTo itself spends 2 s of scheduler time, the next dial comes
 * 2 s after a hang-up, and a 30 s setting gives ticks 40 s apart.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/RotationRig.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::RotationRig;
using Call = EmulatedBrowserCleaner::Call;

// Starting from B, the changes go C, A, B. This shows the walk begins at the row focused at
// connect, not at the first row, and wraps from the last row C back to A.
TEST(IpRotationTest, AutomaticChangesWalkTheRowsFromTheOneFocusedAtConnectAndWrap) {
    RotationRig rig;
    rig.autoChangeEvery("30");
    rig.connectTo(QStringLiteral("B"));
    ASSERT_EQ(rig.dialledLine(), "B");
    ASSERT_TRUE(rig.state.dial.connected);

    // connectTo has already spent 2 s of scheduler time, so 38 s more reaches the 40 s mark, where
    // the first tick hangs up.
    rig.scheduler.advance(40000 - 2000); // the first tick, 40 s after the connect
    EXPECT_TRUE(rig.window.textHistory.contains(
        std::pair{QStringLiteral("statuslabel"), QStringLiteral("ready to connect next line...")}));
    EXPECT_FALSE(rig.state.dial.connected) << "hung up, waiting before the next dial";
    // The next row is dialled 2 s after the hang-up, and the rotation node, the focused row and
    // the line box all move to C together.
    rig.scheduler.advance(2000);
    EXPECT_EQ(rig.dialledLine(), "C");
    EXPECT_EQ(rig.state.lines.rotationNode, rig.tree.rowNamed(QStringLiteral("C")));
    EXPECT_EQ(rig.tree.focused, rig.tree.rowNamed(QStringLiteral("C")));
    EXPECT_EQ(rig.window.text(QStringLiteral("IPAddrTxt")), "C");

    rig.scheduler.advance(40000);
    EXPECT_EQ(rig.dialledLine(), "A") << "the last row wraps to the first";
    rig.scheduler.advance(40000);
    EXPECT_EQ(rig.dialledLine(), "B");
    // B was dialled at 122 s, and its connection is up within 2 s.
    rig.scheduler.advance(2000);
    EXPECT_TRUE(rig.state.dial.connected);
    EXPECT_TRUE(rig.service.sent(ServiceRequest::SessionEndReport).isEmpty()) << "own-credential lines";
}

TEST(IpRotationTest, ASingleRowIsDialledAgain) {
    RotationRig rig(QString(), {"A"});
    rig.autoChangeEvery("30");
    rig.connectTo(QStringLiteral("A"));
    // A new dial handle is the only sign that the single row was dialled again rather than left
    // connected.
    const quint64 firstHandle = rig.state.dial.handle;
    rig.scheduler.advance(40000);
    EXPECT_EQ(rig.dialledLine(), "A");
    EXPECT_NE(rig.state.dial.handle, firstHandle);
}

TEST(IpRotationTest, ShortOrMissingIntervalsDoNotArm) {
    // 29 s sits just below the 30 s that arms the timer in the other tests, and the empty text is
    // the case with no interval given.
    for (const char* seconds : {"29", ""}) {
        RotationRig rig;
        rig.state.panel.autoChangeIp = true;
        rig.state.panel.autoChangeIpSeconds = PanelSeconds(QString::fromLatin1(seconds));
        rig.connectTo(QStringLiteral("A"));
        EXPECT_FALSE(rig.engine->rotationTimer().isActive()) << seconds;
    }
}

TEST(IpRotationTest, SwitchingAutomaticChangeOffLeavesTheTimerTickingWithoutChanges) {
    RotationRig rig;
    rig.autoChangeEvery("30");
    rig.connectTo(QStringLiteral("A"));
    rig.window.setChecked(QStringLiteral("aclcheck"), false);
    rig.panel.saveSettings();
    // 90 s covers two 40 s ticks; the timer keeps firing, but neither tick changes the line.
    rig.scheduler.advance(90000);
    EXPECT_TRUE(rig.engine->rotationTimer().isActive());
    EXPECT_EQ(rig.dialledLine(), "A");
    EXPECT_TRUE(rig.state.dial.connected);
}

TEST(IpRotationTest, AFailedCleaningLeavesTheLineDownUntilTheNextTick) {
    RotationRig rig;
    rig.autoChangeEvery("30");
    rig.window.setChecked(QStringLiteral("acldelcheck"), true);
    rig.connectTo(QStringLiteral("A"));
    // The cache step fails inside the tick's cleaning, before any dial.
    rig.cleaner.setFailing(Call::ClearCache);
    rig.scheduler.advance(40000);
    EXPECT_FALSE(rig.state.dial.connected);
    EXPECT_TRUE(rig.dialer.connections().empty());
    EXPECT_EQ(rig.status(), "cleaning IE cache and cookies");
    // The failed tick did not advance the walk, so the next tick dials B, the row after A, and the
    // dialer holds exactly one connection.
    rig.cleaner.setFailing(Call::ClearCache, false);
    rig.scheduler.advance(40000);
    EXPECT_EQ(rig.dialledLine(), "B");
    EXPECT_EQ(rig.dialer.connections().size(), 1u);
}

TEST(IpRotationTest, AFailedDialMovesOnAboutASecondLaterWithTheIntervalReset) {
    // This script makes the host dialled for B fail 500 ms after the dial, with error 800.
    RotationRig rig(QStringLiteral("[host 203.0.113.66]\noutcome=fail\ndelay_ms=500\nerror=800\n"));
    rig.autoChangeEvery("30");
    rig.connectTo(QStringLiteral("A"));
    rig.scheduler.advance(40000); // tick at 40 s, B dialled at 42 s
    ASSERT_EQ(rig.dialledLine(), "B");
    // B fails at 42.5 s and the poll sees it at 43 s; the restart pauses one second, then the
    // change hangs up, waits its two seconds and dials C at 46 s.
    rig.scheduler.advance(3999);
    // At 45.999 s the one-second restart pause and the 2 s wait have not both run out, so B is
    // still the dialled line.
    EXPECT_EQ(rig.dialledLine(), "B");
    rig.scheduler.advance(1);
    EXPECT_TRUE(rig.window.textHistory.contains(std::pair{
        QStringLiteral("statuslabel"), QStringLiteral("Error:800 May your network to limit or the line fault")}));
    EXPECT_EQ(rig.dialledLine(), "C");
    EXPECT_EQ(rig.scheduler.elapsedMs(), 46000);
    EXPECT_TRUE(rig.engine->rotationTimer().isActive());
    EXPECT_EQ(rig.engine->rotationTimer().interval(), 40000);
}

TEST(IpRotationTest, ALineGivenUpAtItsDeadlineLeavesTheNextLineItsOwnDeadline) {
    // outcome=silent means B's host never answers, so only the dial deadline ends the attempt.
    RotationRig rig(QStringLiteral("[host 203.0.113.66]\noutcome=silent\n"));
    rig.autoChangeEvery("30");
    rig.connectTo(QStringLiteral("A"));
    rig.scheduler.advance(40000); // B dialled at 42 s; it never answers
    ASSERT_EQ(rig.dialledLine(), "B");
    // B was dialled at 42 s, so 14 s more reaches its deadline at 56 s; C's dial follows 3 s after
    // that.
    rig.scheduler.advance(14000); // given up at 56 s, C dialled three seconds later
    EXPECT_EQ(rig.dialledLine(), "B");
    rig.scheduler.advance(3000);
    EXPECT_EQ(rig.dialledLine(), "C");
    // C runs under a deadline of its own rather than the one that has just expired.
    EXPECT_TRUE(rig.engine->isDeadlineActive());
}

TEST(IpRotationTest, TheHotkeyChangesAtOnceAndCoolsDownForAbout27Seconds) {
    RotationRig rig;
    // Hotkey presses reach the rotation only through this handler, so it must be set before any
    // press.
    rig.hotkeys.setPressedHandler([&rig](int id) { rig.rotation.hotKeyDown(id); });
    rig.enableHotkey();
    rig.connectTo(QStringLiteral("A"));
    ASSERT_TRUE(rig.hotkeys.press(QStringLiteral("F6")));
    EXPECT_TRUE(rig.rotation.coolingDown());
    const qint64 coolDownFrom = rig.scheduler.elapsedMs();
    // The press changes the line at once: after the redial pause, the next row, B, is dialled.
    rig.scheduler.advance(IpRotation::redialPauseMs);
    EXPECT_EQ(rig.dialledLine(), "B");

    rig.scheduler.advance(10000);
    rig.hotkeys.press(QStringLiteral("F6"));
    EXPECT_EQ(rig.window.lastMessage(), "You replace the IP too much, do not tired, please wait a moment");
    EXPECT_EQ(rig.window.messages.last().kind, MessageKind::Warning);
    EXPECT_EQ(rig.dialledLine(), "B");

    // Advances to exactly 27 s after the first press, where the cool-down ends.
    rig.scheduler.advance(int(coolDownFrom + 27000 - rig.scheduler.elapsedMs()));
    EXPECT_FALSE(rig.rotation.coolingDown());
    rig.hotkeys.press(QStringLiteral("F6"));
    rig.scheduler.advance(IpRotation::redialPauseMs);
    EXPECT_EQ(rig.dialledLine(), "C") << "two presses, two rows on";
    // The cool-down warning is the only message of the whole test; the third press shows none.
    EXPECT_EQ(rig.window.messages.size(), 1);
}

TEST(IpRotationTest, AOneClickChangeWhoseCleaningFailsKeepsTheLineAndStartsNoCoolDown) {
    RotationRig rig;
    rig.window.setChecked(QStringLiteral("acldelcheck"), true);
    rig.enableHotkey();
    rig.connectTo(QStringLiteral("A"));
    // Cookie clearing fails inside the one-click change, so the change stops while the line is
    // still up.
    rig.cleaner.setFailing(Call::ClearCookies);
    rig.rotation.changeLineNow();
    EXPECT_TRUE(rig.state.dial.connected);
    EXPECT_EQ(rig.dialledLine(), "A");
    EXPECT_FALSE(rig.rotation.coolingDown());
}

TEST(IpRotationTest, TheOneClickCommandOnlyCoolsDownWhileTheHotkeyIsOff) {
    RotationRig rig;
    rig.connectTo(QStringLiteral("A"));
    // With the hotkey left off, the command does not change the line, yet it still starts the
    // cool-down.
    rig.rotation.changeLineNow();
    EXPECT_EQ(rig.dialledLine(), "A");
    EXPECT_TRUE(rig.state.dial.connected);
    EXPECT_TRUE(rig.rotation.coolingDown());
}

} // namespace
} // namespace qovane
