#include "tests/support/QtPrinters.h"

#include "tests/support/FakeConverters.h"

#include "adapters/emulated/EmulatedHotkeyService.h"
#include "adapters/emulated/EmulatedSettingsStore.h"
#include "core/i18n/Localizer.h"
#include "core/ports/TraditionalConverter.h"
#include "core/settings/SettingsNames.h"
#include "engine/common/FlowError.h"
#include "engine/common/SessionState.h"
#include "engine/settings/SessionSettings.h"
#include "tests/support/RecordingControlView.h"
#include "ui/main/NamedSettingsPanelView.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::RecordingControlView;
using namespace settings_names;
using HotkeyEvent = EmulatedHotkeyService::Event;

constexpr int kHotkeyId = SessionSettings::kHotkeyId;

using testing::MarkingConverter;

// One main window with its panel as designed, its own state and hotkeys, over a shared store.
struct Session {
    explicit Session(SettingsStore& store) : engine({state, panel, store, hotkeys, localizer}) {
        window.setText(QStringLiteral("acltime"), QStringLiteral("180"));
        window.setText(QStringLiteral("redialtime"), QStringLiteral("30"));
        window.setText(QStringLiteral("shortcutname"), QStringLiteral("F6"));
    }

    SessionState state;
    MarkingConverter converter;
    Localizer localizer{state.languageMode, converter};
    RecordingControlView window;
    // The panel's controls by name, as the main window maps them.
    NamedSettingsPanelView panel{window};
    EmulatedHotkeyService hotkeys;
    SessionSettings engine;
};

struct Panel {
    bool autoChangeIp = false;
    QString autoChangeIpSeconds = QStringLiteral("180");
    bool hotkey = false;
    QString hotkeyName = QStringLiteral("F6");
    bool cacheClean = false;
    bool redial = false;
    QString redialSeconds = QStringLiteral("30");
    bool lockout = false;
};

void show(RecordingControlView& window, const Panel& panel) {
    window.setChecked(QStringLiteral("aclcheck"), panel.autoChangeIp);
    window.setText(QStringLiteral("acltime"), panel.autoChangeIpSeconds);
    window.setChecked(QStringLiteral("shortcutkeycheck"), panel.hotkey);
    window.setText(QStringLiteral("shortcutname"), panel.hotkeyName);
    window.setChecked(QStringLiteral("acldelcheck"), panel.cacheClean);
    window.setChecked(QStringLiteral("redialcheck"), panel.redial);
    window.setText(QStringLiteral("redialtime"), panel.redialSeconds);
    window.setChecked(QStringLiteral("stoplocalcheck"), panel.lockout);
}

Panel shown(const RecordingControlView& window) {
    return {window.isChecked(QStringLiteral("aclcheck")),
            window.text(QStringLiteral("acltime")),
            window.isChecked(QStringLiteral("shortcutkeycheck")),
            window.text(QStringLiteral("shortcutname")),
            window.isChecked(QStringLiteral("acldelcheck")),
            window.isChecked(QStringLiteral("redialcheck")),
            window.text(QStringLiteral("redialtime")),
            window.isChecked(QStringLiteral("stoplocalcheck"))};
}

void expectSamePanel(const Panel& actual, const Panel& expected) {
    EXPECT_EQ(actual.autoChangeIp, expected.autoChangeIp);
    EXPECT_EQ(actual.autoChangeIpSeconds, expected.autoChangeIpSeconds);
    EXPECT_EQ(actual.hotkey, expected.hotkey);
    EXPECT_EQ(actual.hotkeyName, expected.hotkeyName);
    EXPECT_EQ(actual.cacheClean, expected.cacheClean);
    EXPECT_EQ(actual.redial, expected.redial);
    EXPECT_EQ(actual.redialSeconds, expected.redialSeconds);
    EXPECT_EQ(actual.lockout, expected.lockout);
}

const QString kSimultaneousZh = QStringLiteral("自动换IP和自动重拨不能同时启用");
const QString kSimultaneousEn = QStringLiteral("Auto redial and Auto Change IP cannot simultaneously enabled");
const QString kIntervalEmptyZh = QStringLiteral("间隔时间不能为空");
const QString kIntervalEmptyEn = QStringLiteral("Interval can not be empty");
const QString kIntervalShortZh = QStringLiteral("间隔时间不能小于30秒");
const QString kIntervalShortEn = QStringLiteral("Interval Time cannot be less than 30 seconds");
const QString kIntervalNumberZh = QStringLiteral("间隔时间必须是整数秒");
const QString kIntervalNumberEn = QStringLiteral("Interval must be a whole number of seconds");
const QString kRedialEmptyZh = QStringLiteral("自动重拨间隔时间不能为空");
const QString kRedialEmptyEn = QStringLiteral("auto redial Interval can not be empty");
const QString kRedialShortZh = QStringLiteral("自动重拨间隔时间不能小于15秒");
const QString kRedialShortEn = QStringLiteral("auto redial Interval Time cannot be less than 15 seconds");
const QString kRedialNumberZh = QStringLiteral("自动重拨间隔时间必须是整数秒");
const QString kRedialNumberEn = QStringLiteral("auto redial Interval must be a whole number of seconds");
const QString kHotkeyEmptyZh = QStringLiteral("热键不能为空");
const QString kHotkeyEmptyEn = QStringLiteral("Hotkey can not be empty");

struct RuleCase {
    const char* name;
    Panel panel;
    QString simplified; // empty: the panel passes
    QString english;
};

Panel withIntervals(const char* autoChangeIp, const char* redial) {
    Panel panel;
    panel.autoChangeIpSeconds = QString::fromUtf8(autoChangeIp);
    panel.redialSeconds = QString::fromUtf8(redial);
    return panel;
}

Panel withBothOn(const char* autoChangeIp) {
    Panel panel = withIntervals(autoChangeIp, "30");
    panel.autoChangeIp = true;
    panel.redial = true;
    return panel;
}

Panel withHotkeyName(const char* name) {
    Panel panel;
    panel.hotkey = true;
    panel.hotkeyName = QString::fromUtf8(name);
    return panel;
}

const RuleCase kRuleCases[] = {
    {"design panel", Panel{}, {}, {}},
    {"29 seconds", withIntervals("29", "30"), kIntervalShortZh, kIntervalShortEn},
    {"30 seconds", withIntervals("30", "30"), {}, {}},
    {"negative seconds", withIntervals("-5", "30"), kIntervalShortZh, kIntervalShortEn},
    {"redial 14 seconds", withIntervals("180", "14"), kRedialShortZh, kRedialShortEn},
    {"redial 15 seconds", withIntervals("180", "15"), {}, {}},
    {"both on, valid intervals", withBothOn("180"), kSimultaneousZh, kSimultaneousEn},
    {"both on before empty interval", withBothOn(""), kSimultaneousZh, kSimultaneousEn},
    {"empty interval while off", withIntervals("", "30"), kIntervalEmptyZh, kIntervalEmptyEn},
    {"empty interval before empty redial", withIntervals("", ""), kIntervalEmptyZh, kIntervalEmptyEn},
    {"short interval before bad redial", withIntervals("29", "x"), kIntervalShortZh, kIntervalShortEn},
    {"letter in interval", withIntervals("3o", "30"), kIntervalNumberZh, kIntervalNumberEn},
    {"leading blank", withIntervals(" 30", "30"), kIntervalNumberZh, kIntervalNumberEn},
    {"trailing blank", withIntervals("30 ", "30"), kIntervalNumberZh, kIntervalNumberEn},
    {"hexadecimal", withIntervals("0x30", "30"), kIntervalNumberZh, kIntervalNumberEn},
    {"full-width digits", withIntervals("３０", "30"), kIntervalNumberZh, kIntervalNumberEn},
    {"beyond 32 bits", withIntervals("99999999999", "30"), kIntervalNumberZh, kIntervalNumberEn},
    {"bad interval before empty redial", withIntervals("3o", ""), kIntervalNumberZh, kIntervalNumberEn},
    {"empty redial", withIntervals("180", ""), kRedialEmptyZh, kRedialEmptyEn},
    {"fraction in redial", withIntervals("180", "1.5"), kRedialNumberZh, kRedialNumberEn},
    {"sign only in redial", withIntervals("180", "+"), kRedialNumberZh, kRedialNumberEn},
    {"redial before hotkey",
     [] {
         Panel panel = withHotkeyName("");
         panel.redialSeconds.clear();
         return panel;
     }(),
     kRedialEmptyZh, kRedialEmptyEn},
    {"empty hotkey", withHotkeyName(""), kHotkeyEmptyZh, kHotkeyEmptyEn},
};

class SessionSettingsTest : public ::testing::Test {
protected:
    void plant(QLatin1String name, const SettingsValue& value) {
        settings.plant(kUserScope, kUserKeyPath, name, value);
    }
    void plantText(QLatin1String name, const char* text) {
        plant(name, SettingsValue::ofText(QString::fromUtf8(text)));
    }
    void plantBool(QLatin1String name, bool value) { plant(name, SettingsValue::ofNumber(value ? 1 : 0)); }
    std::optional<SettingsValue> stored(QLatin1String name) const {
        return settings.readValue(kUserScope, kUserKeyPath, name);
    }

    EmulatedSettingsStore settings;
};

TEST_F(SessionSettingsTest, RulesReportTheFirstFailureInTheCurrentLanguage) {
    const std::pair<int, bool> languages[] = {{language::simplifiedChinese, false}, {language::english, true}};
    for (const RuleCase& row : kRuleCases) {
        for (const auto& [languageMode, english] : languages) {
            SCOPED_TRACE(std::string(row.name) + (english ? " / English" : " / Simplified"));
            EmulatedSettingsStore store;
            Session session(store);
            session.state.languageMode = languageMode;
            show(session.window, row.panel);

            const bool passes = row.simplified.isEmpty();
            EXPECT_EQ(session.engine.checkSettings(), passes);
            if (passes) {
                EXPECT_TRUE(session.window.messages.isEmpty());
                continue;
            }
            ASSERT_EQ(session.window.messages.size(), 1);
            EXPECT_EQ(session.window.messages.first().kind, MessageKind::Warning);
            EXPECT_EQ(session.window.lastMessage(), english ? row.english : row.simplified);

            session.engine.saveSettings();
            EXPECT_EQ(session.window.messages.size(), 2);
            EXPECT_FALSE(store.keyExists(kUserScope, kUserKeyPath));
            EXPECT_TRUE(session.hotkeys.events().isEmpty());
            EXPECT_FALSE(session.state.panel.autoChangeIp.has_value());
            EXPECT_FALSE(session.state.panel.hotkey.has_value());
        }
    }
}

TEST_F(SessionSettingsTest, TraditionalMessageIsConvertedFromTheSimplifiedOne) {
    Session session(settings);
    session.state.languageMode = language::traditionalChinese;
    show(session.window, withIntervals("29", "30"));
    EXPECT_FALSE(session.engine.checkSettings());
    EXPECT_EQ(session.window.lastMessage(), QLatin1String("T:") + kIntervalShortZh);
}

TEST_F(SessionSettingsTest, FreshUserKeepsTheDesignPanelAndEveryMirrorIsOff) {
    Session session(settings);
    session.engine.loadSettings();

    expectSamePanel(shown(session.window), Panel{});
    const SessionState& state = session.state;
    for (const std::optional<bool>& mirror : {state.panel.autoChangeIp, state.panel.hotkey,
                                              state.panel.cleanBrowserCache, state.panel.redial, state.panel.lockout})
        EXPECT_EQ(mirror, false);
    EXPECT_TRUE(state.dns.presetIndex.isEmpty());
    EXPECT_TRUE(state.dns.presetServers.isEmpty());
    EXPECT_TRUE(session.hotkeys.events().isEmpty());
    EXPECT_TRUE(settings.keyExists(kUserScope, kUserKeyPath));
}

TEST_F(SessionSettingsTest, SavedPanelLoadsIntoTheNextSession) {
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
        ASSERT_TRUE(store.readValue(kUserScope, kUserKeyPath, kAclCheck));
        EXPECT_EQ(*store.readValue(kUserScope, kUserKeyPath, kAclCheck), SettingsValue::ofNumber(panel.autoChangeIp));
        EXPECT_EQ(*store.readValue(kUserScope, kUserKeyPath, kRedialTime), SettingsValue::ofText(panel.redialSeconds));

        Session next(store);
        next.engine.loadSettings();
        expectSamePanel(shown(next.window), panel);
        const SessionState& state = next.state;
        EXPECT_EQ(state.panel.autoChangeIp, panel.autoChangeIp);
        EXPECT_EQ(state.panel.hotkey, panel.hotkey);
        EXPECT_EQ(state.panel.cleanBrowserCache, panel.cacheClean);
        EXPECT_EQ(state.panel.redial, panel.redial);
        EXPECT_EQ(state.panel.lockout, panel.lockout);
        EXPECT_EQ(state.panel.autoChangeIpSeconds.typed(), panel.autoChangeIp ? panel.autoChangeIpSeconds : QString());
        EXPECT_EQ(state.panel.redialSeconds.typed(), panel.redial ? panel.redialSeconds : QString());
        if (panel.autoChangeIp)
            EXPECT_EQ(state.panel.autoChangeIpSeconds.seconds(), panel.autoChangeIpSeconds.toInt());
        if (panel.redial)
            EXPECT_EQ(state.panel.redialSeconds.seconds(), panel.redialSeconds.toInt());
        EXPECT_EQ(state.panel.hotkeyName, panel.hotkey ? panel.hotkeyName : QString());
        EXPECT_EQ(next.hotkeys.registeredKey(kHotkeyId), panel.hotkey ? panel.hotkeyName : QString());
        EXPECT_EQ(first.state.panel.autoChangeIp, state.panel.autoChangeIp);
        EXPECT_EQ(first.state.panel.redialSeconds.typed(), state.panel.redialSeconds.typed());
    }
}

// The session mirrors one stored group sets.
enum class Mirror { DnsIndex, DnsServers, AutoChangeIp, Hotkey, CleanBrowserCache, Redial, Lockout };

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
        settings = EmulatedSettingsStore();
        plantText(kSelectDnsIndex, "3");
        plantText(kSelectDnsValue, "9.9.9.9");
        plantText(kAclTime, "45");
        plantText(kShortcutName, "F9");
        plantText(kRedialTime, "20");
        for (QLatin1String name : {kAclCheck, kShortcutKeyCheck, kAclDeleteCheck, kRedialCheck, kStopLocalCheck})
            plantBool(name, true);
        const std::optional<SettingsValue> good = stored(row.name);
        plant(row.name, good->type == SettingsValue::Type::Text ? SettingsValue::ofNumber(1)
                                                                : SettingsValue::ofText(QStringLiteral("1")));

        Session session(settings);
        session.engine.loadSettings();
        for (Mirror mirror : mirrors) {
            EXPECT_EQ(!isSet(session.state, mirror), row.unsetMirrors.contains(mirror));
        }
    }
}

TEST_F(SessionSettingsTest, IntervalReadBeforeAWrongTypedBoxStaysShown) {
    plantText(kAclTime, "45");
    plantText(kAclCheck, "1");
    Session session(settings);
    session.engine.loadSettings();
    EXPECT_EQ(session.window.text(QStringLiteral("acltime")), QLatin1String("45"));
    EXPECT_FALSE(session.window.isChecked(QStringLiteral("aclcheck")));
}

TEST_F(SessionSettingsTest, StoredEmptyTextsKeepTheDesignDefaults) {
    plantText(kAclTime, "");
    plantText(kShortcutName, "");
    plantText(kRedialTime, "");
    Session session(settings);
    session.engine.loadSettings();
    expectSamePanel(shown(session.window), Panel{});
}

TEST_F(SessionSettingsTest, UnofferedStoredHotkeyIsMirroredButNotRegistered) {
    plantText(kShortcutName, "F13");
    plantBool(kShortcutKeyCheck, true);
    Session session(settings);
    session.engine.loadSettings();
    EXPECT_EQ(session.state.panel.hotkey, true);
    EXPECT_EQ(session.state.panel.hotkeyName, QLatin1String("F13"));
    EXPECT_TRUE(session.hotkeys.events().isEmpty());
}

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
        session.state.dns.presetServers = QStringLiteral("stale");
        session.engine.loadSettings();
        EXPECT_EQ(session.state.dns.presetIndex, QString::fromUtf8(row.index));
        EXPECT_EQ(session.state.dns.presetServers, row.expectedValue);
    }
}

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
