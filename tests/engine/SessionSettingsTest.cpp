/*
 * Tests loading and saving of the session settings. A saved panel must come back unchanged in a
 * new Session over the same store. A wrongly typed stored value must unset only its own group of
 * mirrors, and empty stored texts must leave the design defaults. Further tests cover hotkey
 * registration, release, replacement and a key held by another program. Others cover DNS preset
 * loading, an unwritable store, the lockout report callback, and interval text that is parsed only
 * when read through PanelSeconds. The emulated hotkey service's press routing is checked last.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/SessionSettingsRig.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using namespace testing;
using namespace settings_names;
using HotkeyEvent = EmulatedHotkeyService::Event;

// With nothing stored, loading keeps the design panel and sets every panel mirror to false rather
// than leaving it unset. DNS presets stay empty, no hotkey is registered, and the user key is
// still created.
TEST_F(SessionSettingsTest, FreshUserKeepsTheDesignPanelAndEveryMirrorIsOff) {
    Session session(settings);
    session.engine.loadSettings();

    expectSamePanel(shown(session.window), Panel{});
    const SessionState& state = session.state;
    // Comparing an optional to false passes only when it holds a value and that value is false.
    for (const std::optional<bool>& mirror : {state.panel.autoChangeIp, state.panel.hotkey,
                                              state.panel.cleanBrowserCache, state.panel.redial, state.panel.lockout})
        EXPECT_EQ(mirror, false);
    EXPECT_TRUE(state.dns.presetIndex.isEmpty());
    EXPECT_TRUE(state.dns.presetServers.isEmpty());
    EXPECT_TRUE(session.hotkeys.events().isEmpty());
    EXPECT_TRUE(settings.keyExists(kUserScope, kUserKeyPath));
}

TEST_F(SessionSettingsTest, SavedPanelLoadsIntoTheNextSession) {
    // Both panels pass the rules: 45 is at least 30 and 20 at least 15. The first turns on
    // automatic IP change, hotkey, cache clean and lockout; the second turns on redial only.
    Panel autoChange;
    autoChange.autoChangeIp = true;
    autoChange.autoChangeIpSeconds = QStringLiteral("45");
    autoChange.hotkey = true;
    autoChange.hotkeyName = QStringLiteral("HOME");
    autoChange.cacheClean = true;
    autoChange.redialSeconds = QStringLiteral("20");
    autoChange.lockout = true;
    Panel redial;
    redial.autoChangeIpSeconds = QStringLiteral("600");
    redial.hotkeyName = QStringLiteral("F12");
    redial.redial = true;
    redial.redialSeconds = QStringLiteral("15");

    for (const Panel& panel : {autoChange, redial}) {
        SCOPED_TRACE(panel.autoChangeIp ? "automatic IP change" : "redial");
        EmulatedSettingsStore store;
        Session first(store);
        show(first.window, panel);
        first.engine.saveSettings();
        EXPECT_TRUE(first.window.messages.isEmpty());
        // Switches are stored as numbers and intervals as their typed text.
        ASSERT_TRUE(store.readValue(kUserScope, kUserKeyPath, kAclCheck));
        EXPECT_EQ(*store.readValue(kUserScope, kUserKeyPath, kAclCheck), SettingsValue::ofNumber(panel.autoChangeIp));
        EXPECT_EQ(*store.readValue(kUserScope, kUserKeyPath, kRedialTime), SettingsValue::ofText(panel.redialSeconds));

        // A second Session over the same store stands for the next run.
        Session next(store);
        next.engine.loadSettings();
        expectSamePanel(shown(next.window), panel);
        const SessionState& state = next.state;
        EXPECT_EQ(state.panel.autoChangeIp, panel.autoChangeIp);
        EXPECT_EQ(state.panel.hotkey, panel.hotkey);
        EXPECT_EQ(state.panel.cleanBrowserCache, panel.cacheClean);
        EXPECT_EQ(state.panel.redial, panel.redial);
        EXPECT_EQ(state.panel.lockout, panel.lockout);
        // An interval is mirrored only when its switch is on; otherwise the mirror's typed text is
        // empty. The hotkey name is mirrored the same way.
        EXPECT_EQ(state.panel.autoChangeIpSeconds.typed(), panel.autoChangeIp ? panel.autoChangeIpSeconds : QString());
        EXPECT_EQ(state.panel.redialSeconds.typed(), panel.redial ? panel.redialSeconds : QString());
        if (panel.autoChangeIp) {
            EXPECT_EQ(state.panel.autoChangeIpSeconds.seconds(), panel.autoChangeIpSeconds.toInt());
        }
        if (panel.redial) {
            EXPECT_EQ(state.panel.redialSeconds.seconds(), panel.redialSeconds.toInt());
        }
        EXPECT_EQ(state.panel.hotkeyName, panel.hotkey ? panel.hotkeyName : QString());
        // At load the hotkey is registered only when its switch is on.
        EXPECT_EQ(next.hotkeys.registeredKey(kHotkeyId), panel.hotkey ? panel.hotkeyName : QString());
        // Saving updates the first session's own mirrors to what the next session loads.
        EXPECT_EQ(first.state.panel.autoChangeIp, state.panel.autoChangeIp);
        EXPECT_EQ(first.state.panel.redialSeconds.typed(), state.panel.redialSeconds.typed());
    }
}

// The session mirrors one stored group sets.
enum class Mirror { DnsIndex, DnsServers, AutoChangeIp, Hotkey, CleanBrowserCache, Redial, Lockout };

// A DNS mirror counts as set when its text is non-empty, a panel mirror when its optional holds a
// value. Lockout leaves the switch and is tested by the final return.
bool isSet(const SessionState& state, Mirror mirror) {
    switch (mirror) {
    case Mirror::DnsIndex:
        return !state.dns.presetIndex.isEmpty();
    case Mirror::DnsServers:
        return !state.dns.presetServers.isEmpty();
    case Mirror::AutoChangeIp:
        return state.panel.autoChangeIp.has_value();
    case Mirror::Hotkey:
        return state.panel.hotkey.has_value();
    case Mirror::CleanBrowserCache:
        return state.panel.cleanBrowserCache.has_value();
    case Mirror::Redial:
        return state.panel.redial.has_value();
    case Mirror::Lockout:
        break;
    }
    return state.panel.lockout.has_value();
}

// Each row swaps one stored value for the other type and lists the mirrors that must end up unset.
// A text value becomes the number 1, and a number becomes the text "1". A bad DNS index also drops
// the servers, while bad servers leave the index.
TEST_F(SessionSettingsTest, WrongTypedValueEndsOnlyItsOwnGroup) {
    struct Row {
        QLatin1String name;
        QList<Mirror> unsetMirrors;
    };
    const Row rows[] = {
        {kSelectDnsIndex, {Mirror::DnsIndex, Mirror::DnsServers}},
        {kSelectDnsValue, {Mirror::DnsServers}},
        {kAclTime, {Mirror::AutoChangeIp}},
        {kAclCheck, {Mirror::AutoChangeIp}},
        {kShortcutName, {Mirror::Hotkey}},
        {kShortcutKeyCheck, {Mirror::Hotkey}},
        {kAclDeleteCheck, {Mirror::CleanBrowserCache}},
        {kRedialTime, {Mirror::Redial}},
        {kRedialCheck, {Mirror::Redial}},
        {kStopLocalCheck, {Mirror::Lockout}},
    };
    const Mirror mirrors[] = {Mirror::DnsIndex,          Mirror::DnsServers, Mirror::AutoChangeIp, Mirror::Hotkey,
                              Mirror::CleanBrowserCache, Mirror::Redial,     Mirror::Lockout};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.data());
        // Reset the store so each row starts from the same fully planted set.
        settings = EmulatedSettingsStore();
        plantText(kSelectDnsIndex, "3");
        plantText(kSelectDnsValue, "9.9.9.9");
        plantText(kAclTime, "45");
        plantText(kShortcutName, "F9");
        plantText(kRedialTime, "20");
        for (QLatin1String name : {kAclCheck, kShortcutKeyCheck, kAclDeleteCheck, kRedialCheck, kStopLocalCheck})
            plantBool(name, true);
        // The planted value's type decides which type replaces it.
        const std::optional<SettingsValue> good = stored(row.name);
        plant(row.name, good->type == SettingsValue::Type::Text ? SettingsValue::ofNumber(1)
                                                                : SettingsValue::ofText(QStringLiteral("1")));

        Session session(settings);
        session.engine.loadSettings();
        for (Mirror mirror : mirrors) {
            // Every mirror not listed for the row must still be set.
            EXPECT_EQ(!isSet(session.state, mirror), row.unsetMirrors.contains(mirror));
        }
    }
}

// The interval is stored as valid text and the switch wrongly as text. After loading, the interval
// stays in its box and the box stays unchecked.
TEST_F(SessionSettingsTest, IntervalReadBeforeAWrongTypedBoxStaysShown) {
    plantText(kAclTime, "45");
    plantText(kAclCheck, "1");
    Session session(settings);
    session.engine.loadSettings();
    EXPECT_EQ(session.window.text(QStringLiteral("acltime")), QLatin1String("45"));
    EXPECT_FALSE(session.window.isChecked(QStringLiteral("aclcheck")));
}

// Empty stored texts count as no value, so the boxes keep 180, F6 and 30.
TEST_F(SessionSettingsTest, StoredEmptyTextsKeepTheDesignDefaults) {
    plantText(kAclTime, "");
    plantText(kShortcutName, "");
    plantText(kRedialTime, "");
    Session session(settings);
    session.engine.loadSettings();
    expectSamePanel(shown(session.window), Panel{});
}

// A stored switch that is on, with F13, sets both hotkey mirrors, yet the hotkey service sees no
// event at all.
TEST_F(SessionSettingsTest, UnofferedStoredHotkeyIsMirroredButNotRegistered) {
    plantText(kShortcutName, "F13");
    plantBool(kShortcutKeyCheck, true);
    Session session(settings);
    session.engine.loadSettings();
    EXPECT_EQ(session.state.panel.hotkey, true);
    EXPECT_EQ(session.state.panel.hotkeyName, QLatin1String("F13"));
    EXPECT_TRUE(session.hotkeys.events().isEmpty());
}

// Loading registers F7 under the engine's id. Saving with the switch off must release it, store 0
// and leave no registration.
TEST_F(SessionSettingsTest, SwitchingTheHotkeyOffReleasesIt) {
    plantText(kShortcutName, "F7");
    plantBool(kShortcutKeyCheck, true);
    Session session(settings);
    session.engine.loadSettings();
    ASSERT_EQ(session.hotkeys.registeredKey(kHotkeyId), QLatin1String("F7"));
    EXPECT_EQ(session.state.panel.hotkeyId, kHotkeyId);

    session.window.setChecked(QStringLiteral("shortcutkeycheck"), false);
    session.engine.saveSettings();
    EXPECT_EQ(session.state.panel.hotkey, false);
    EXPECT_EQ(session.hotkeys.registeredCount(), 0);
    EXPECT_EQ(session.hotkeys.events().last(), (HotkeyEvent{HotkeyEvent::Kind::Released, kHotkeyId, {}}));
    EXPECT_EQ(stored(kShortcutKeyCheck), SettingsValue::ofNumber(0));
}

// A second save with another name leaves a single registration, holding END.
TEST_F(SessionSettingsTest, SavingAnotherKeyReplacesTheRegisteredOne) {
    Session session(settings);
    show(session.window, withHotkeyName("F7"));
    session.engine.saveSettings();
    session.window.setText(QStringLiteral("shortcutname"), QStringLiteral("END"));
    session.engine.saveSettings();
    EXPECT_EQ(session.hotkeys.registeredKey(kHotkeyId), QLatin1String("END"));
    EXPECT_EQ(session.hotkeys.registeredCount(), 1);
    EXPECT_EQ(session.state.panel.hotkeyName, QLatin1String("END"));
}

// With language mode 2 the status line is expected in the English wording below. Registration
// fails because F8 is marked taken. The switch still stays on and the name is stored, and the
// failure goes to the status label rather than to a message box.
TEST_F(SessionSettingsTest, KeyHeldByAnotherProgramIsToldInTheStatusLineAndTheHotkeyStaysOn) {
    Session session(settings);
    session.state.languageMode = 2;
    session.hotkeys.markTaken(QStringLiteral("F8"));
    show(session.window, withHotkeyName("F8"));
    session.engine.saveSettings();
    EXPECT_EQ(session.state.panel.hotkey, true);
    EXPECT_EQ(session.hotkeys.registeredCount(), 0);
    EXPECT_TRUE(session.window.messages.isEmpty());
    EXPECT_EQ(session.window.text(QStringLiteral("statuslabel")),
              "The hotkey F8 is taken by another program, please choose another one");
    EXPECT_EQ(stored(kShortcutName), SettingsValue::ofText(QStringLiteral("F8")));
}

// Index "1" and an empty index give no servers, and index "4" takes the stored list. The index
// itself is mirrored as stored in each case.
TEST_F(SessionSettingsTest, DnsPresetServersCountOnlyBeyondTheFirstPreset) {
    struct Row {
        const char* index;
        QString expectedValue;
    };
    const Row rows[] = {{"1", {}}, {"", {}}, {"4", QStringLiteral("8.8.8.8,8.8.4.4")}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        settings = EmulatedSettingsStore();
        plantText(kSelectDnsIndex, row.index);
        plantText(kSelectDnsValue, "8.8.8.8,8.8.4.4");
        Session session(settings);
        // A stale value shows that loading overwrites the servers instead of keeping them.
        session.state.dns.presetServers = QStringLiteral("stale");
        session.engine.loadSettings();
        EXPECT_EQ(session.state.dns.presetIndex, QString::fromUtf8(row.index));
        EXPECT_EQ(session.state.dns.presetServers, row.expectedValue);
    }
}

// With the user scope read-only, the save leaves the lockout and hotkey mirrors unset and
// registers no hotkey.
TEST_F(SessionSettingsTest, UnwritableSettingsLeaveTheMirrorsAsTheyWere) {
    settings.setReadOnly(kUserScope, true);
    Session session(settings);
    Panel panel = withHotkeyName("F6");
    panel.lockout = true;
    show(session.window, panel);
    session.engine.saveSettings();
    EXPECT_FALSE(session.state.panel.lockout.has_value());
    EXPECT_FALSE(session.state.panel.hotkey.has_value());
    EXPECT_TRUE(session.hotkeys.events().isEmpty());
}

// Whoever keeps the lockout past the run learns the switch as it is stored, and only then.
TEST_F(SessionSettingsTest, TheLockoutSwitchIsToldAtEachLoadAndSaveThatReachesIt) {
    // Loading tells true from the store; saving the design panel then tells false.
    plantBool(kStopLocalCheck, true);
    Session session(settings);
    session.engine.loadSettings();
    show(session.window, Panel{});
    session.engine.saveSettings();
    ASSERT_EQ(session.lockoutTold, (QList<bool>{true, false}));

    // Neither a panel refused by the rules (both switches on) nor a save over a read-only store
    // may add a report.
    Panel refused = withBothOn("45");
    refused.lockout = true;
    show(session.window, refused);
    session.engine.saveSettings();
    settings.setReadOnly(kUserScope, true);
    Panel unwritable;
    unwritable.lockout = true;
    show(session.window, unwritable);
    session.engine.saveSettings();

    EXPECT_EQ(session.lockoutTold, (QList<bool>{true, false}));
}

// Loading accepts "3o" as typed text. The error only comes when seconds() is asked for, as a
// FlowError with the text shown below.
TEST_F(SessionSettingsTest, StoredIntervalThatIsNoNumberIsRefusedOnlyWhenUsed) {
    plantText(kAclTime, "3o");
    plantBool(kAclCheck, true);
    Session session(settings);
    session.engine.loadSettings();
    const PanelSeconds& interval = session.state.panel.autoChangeIpSeconds;
    ASSERT_FALSE(interval.isEmpty());
    try {
        interval.seconds();
        ADD_FAILURE() << "no FlowError";
    } catch (const FlowError& error) {
        EXPECT_EQ(error.text, QLatin1String("'3o' is not a valid integer value"));
    }
}

// PanelSeconds keeps the typed text and parses it on demand. Signs are accepted, while hexadecimal
// and fractions throw FlowError, and a default-built one is empty.
TEST(PanelSecondsTest, HoldsWholeSecondsAsTheEngineReadsThem) {
    struct Case {
        const char* typed;
        std::optional<int> seconds; // nothing: refused with a FlowError
    };
    const Case cases[] = {{"45", 45}, {"-5", -5}, {"+30", 30}, {"0x30", std::nullopt}, {"1.5", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const PanelSeconds interval(QString::fromUtf8(c.typed));
        EXPECT_FALSE(interval.isEmpty());
        EXPECT_EQ(interval.typed(), QString::fromUtf8(c.typed));
        if (c.seconds)
            EXPECT_EQ(interval.seconds(), *c.seconds);
        else
            EXPECT_THROW(interval.seconds(), FlowError);
    }
    EXPECT_TRUE(PanelSeconds().isEmpty());
}

// HOME is held by id 7, so registering it under id 8 fails, also in lower case. Pressing a held
// key calls the handler with its id and returns true; an unheld key returns false and calls
// nothing.
TEST(EmulatedHotkeyServiceTest, PressReachesTheHandlerWithTheHoldingId) {
    EmulatedHotkeyService hotkeys;
    QList<int> pressed;
    hotkeys.setPressedHandler([&pressed](int id) { pressed.append(id); });
    ASSERT_TRUE(hotkeys.registerHotkey(7, QStringLiteral("HOME")));
    EXPECT_FALSE(hotkeys.registerHotkey(8, QStringLiteral("HOME")));
    EXPECT_FALSE(hotkeys.registerHotkey(8, QStringLiteral("home")));
    EXPECT_TRUE(hotkeys.press(QStringLiteral("HOME")));
    EXPECT_FALSE(hotkeys.press(QStringLiteral("END")));
    EXPECT_EQ(pressed, QList<int>{7});
}

} // namespace
} // namespace qovane
