/*
 * Builds test sessions. Each Session wires a SessionState, a Localizer over a marking converter, a
 * recorded window mapped by NamedSettingsPanelView and an emulated hotkey service into one
 * SessionSettings engine over a shared settings store. Panel holds the eight panel controls as
 * plain values. show writes them into the recorded window by control name, shown reads them back,
 * and expectSamePanel compares them. SessionSettingsTest owns an emulated store and plants or
 * reads values under the user scope and key path, so a test seeds the store before it builds a
 * Session over it.
 */
#pragma once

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

// The settings panel of one main window over a settings store, and the panel as the user sees it.
namespace qovane::testing {

using namespace settings_names;

// Tests compare registrations against the engine's own hotkey id rather than a literal.
inline constexpr int kHotkeyId = SessionSettings::kHotkeyId;

// One main window with its panel as designed, its own state and hotkeys, over a shared store.
struct Session {
    // The engine is given references to members declared before it, so it must stay declared last.
    // The body then types the design defaults into the interval and hotkey name boxes, matching
    // Panel's defaults.
    explicit Session(SettingsStore& store)
        : engine({state, panel, store, hotkeys, localizer, [this](bool keep) {
                      // Each lockout report from the engine is appended, so tests can check the
                      // whole sequence of values told.
                      lockoutTold.append(keep);
                  }}) {
        window.setText(QStringLiteral("acltime"), QStringLiteral("180"));
        window.setText(QStringLiteral("redialtime"), QStringLiteral("30"));
        window.setText(QStringLiteral("shortcutname"), QStringLiteral("F6"));
    }

    SessionState state;
    MarkingConverter converter;
    // Declared after state and converter so both exist when the localizer binds to the language
    // mode.
    Localizer localizer{state.languageMode, converter};
    RecordingControlView window;
    // The panel's controls by name, as the main window maps them.
    NamedSettingsPanelView panel{window};
    EmulatedHotkeyService hotkeys;
    // What the panel told of the lockout switch, oldest first.
    QList<bool> lockoutTold;
    SessionSettings engine;
};

// Values of the panel's eight controls. The defaults are the design panel: every switch off,
// intervals 180 and 30, hotkey F6.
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

// Sets every control, so fields left at their defaults overwrite whatever the window held before.
inline void show(RecordingControlView& window, const Panel& panel) {
    window.setChecked(QStringLiteral("aclcheck"), panel.autoChangeIp);
    window.setText(QStringLiteral("acltime"), panel.autoChangeIpSeconds);
    window.setChecked(QStringLiteral("shortcutkeycheck"), panel.hotkey);
    window.setText(QStringLiteral("shortcutname"), panel.hotkeyName);
    window.setChecked(QStringLiteral("acldelcheck"), panel.cacheClean);
    window.setChecked(QStringLiteral("redialcheck"), panel.redial);
    window.setText(QStringLiteral("redialtime"), panel.redialSeconds);
    window.setChecked(QStringLiteral("stoplocalcheck"), panel.lockout);
}

inline Panel shown(const RecordingControlView& window) {
    // The braces fill Panel positionally, so this order must follow Panel's field order.
    return {window.isChecked(QStringLiteral("aclcheck")),
            window.text(QStringLiteral("acltime")),
            window.isChecked(QStringLiteral("shortcutkeycheck")),
            window.text(QStringLiteral("shortcutname")),
            window.isChecked(QStringLiteral("acldelcheck")),
            window.isChecked(QStringLiteral("redialcheck")),
            window.text(QStringLiteral("redialtime")),
            window.isChecked(QStringLiteral("stoplocalcheck"))};
}

// Each field is checked separately so a failure names the control that differs.
inline void expectSamePanel(const Panel& actual, const Panel& expected) {
    EXPECT_EQ(actual.autoChangeIp, expected.autoChangeIp);
    EXPECT_EQ(actual.autoChangeIpSeconds, expected.autoChangeIpSeconds);
    EXPECT_EQ(actual.hotkey, expected.hotkey);
    EXPECT_EQ(actual.hotkeyName, expected.hotkeyName);
    EXPECT_EQ(actual.cacheClean, expected.cacheClean);
    EXPECT_EQ(actual.redial, expected.redial);
    EXPECT_EQ(actual.redialSeconds, expected.redialSeconds);
    EXPECT_EQ(actual.lockout, expected.lockout);
}

// Only the two interval texts change; every switch stays off.
inline Panel withIntervals(const char* autoChangeIp, const char* redial) {
    Panel panel;
    panel.autoChangeIpSeconds = QString::fromUtf8(autoChangeIp);
    panel.redialSeconds = QString::fromUtf8(redial);
    return panel;
}

inline Panel withBothOn(const char* autoChangeIp) {
    // Redial keeps a valid 30, so only the first interval and the two switches vary.
    Panel panel = withIntervals(autoChangeIp, "30");
    panel.autoChangeIp = true;
    panel.redial = true;
    return panel;
}

// Turns the hotkey switch on with the given name; everything else stays at the design defaults.
inline Panel withHotkeyName(const char* name) {
    Panel panel;
    panel.hotkey = true;
    panel.hotkeyName = QString::fromUtf8(name);
    return panel;
}

class SessionSettingsTest : public ::testing::Test {
protected:
    void plant(QLatin1String name, const SettingsValue& value) {
        // Writes straight into the store, bypassing the engine.
        settings.plant(kUserScope, kUserKeyPath, name, value);
    }
    void plantText(QLatin1String name, const char* text) {
        plant(name, SettingsValue::ofText(QString::fromUtf8(text)));
    }
    // Booleans are stored as the numbers 1 or 0, not as text.
    void plantBool(QLatin1String name, bool value) { plant(name, SettingsValue::ofNumber(value ? 1 : 0)); }
    std::optional<SettingsValue> stored(QLatin1String name) const {
        return settings.readValue(kUserScope, kUserKeyPath, name);
    }

    // Sessions built over this store share it; tests may reassign it to start over.
    EmulatedSettingsStore settings;
};

} // namespace qovane::testing
