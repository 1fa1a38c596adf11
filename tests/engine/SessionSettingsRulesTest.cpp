/*
 * Checks the rules SessionSettings applies before saving. Each row of kRuleCases is shown in the
 * window and checked under Simplified Chinese and under English. It must either pass with no
 * message, or give exactly one warning in that language. A refused panel must also keep
 * saveSettings from touching the store, the hotkeys and the panel mirrors. A last test checks that
 * the Traditional message is produced by converting the Simplified one.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/SessionSettingsRig.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using namespace testing;
using namespace settings_names;
using HotkeyEvent = EmulatedHotkeyService::Event;

// Expected messages as Simplified and English pairs; which of them appears first is fixed by the
// rule order the rows below test.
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

// One panel and the messages it must produce. Both texts are empty when it passes.
struct RuleCase {
    const char* name;
    Panel panel;
    QString simplified; // empty: the panel passes
    QString english;
};

// Boundary pairs fix the limits: 29 fails while 30 passes for the interval, and 14 fails while 15
// passes for redial. The "before" rows fix the rule order: both switches on outranks an empty
// interval, the interval comes before redial, and redial before the hotkey name. Blanks,
// hexadecimal, full-width digits and values beyond 32 bits all count as not whole numbers, while
// -5 parses and fails as too short. Intervals are checked even while their switch is off.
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
         // Both the redial interval and the hotkey name are empty, and the redial message must
         // win.
         Panel panel = withHotkeyName("");
         panel.redialSeconds.clear();
         return panel;
     }(),
     kRedialEmptyZh, kRedialEmptyEn},
    {"empty hotkey", withHotkeyName(""), kHotkeyEmptyZh, kHotkeyEmptyEn},
};

TEST_F(SessionSettingsTest, RulesReportTheFirstFailureInTheCurrentLanguage) {
    // Each language mode is paired with whether the English text is expected.
    const std::pair<int, bool> languages[] = {{language::simplifiedChinese, false}, {language::english, true}};
    for (const RuleCase& row : kRuleCases) {
        for (const auto& [languageMode, english] : languages) {
            SCOPED_TRACE(std::string(row.name) + (english ? " / English" : " / Simplified"));
            // A fresh store for each row and language, so no earlier save leaks into the next
            // check.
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
            // Exactly one message: checking stops at the first failed rule.
            ASSERT_EQ(session.window.messages.size(), 1);
            EXPECT_EQ(session.window.messages.first().kind, MessageKind::Warning);
            EXPECT_EQ(session.window.lastMessage(), english ? row.english : row.simplified);

            // Saving a refused panel warns again and changes nothing: no user key is created, no
            // hotkey event happens, and the automatic IP change and hotkey mirrors stay unset.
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
    // The expected text is the Simplified message with the marking converter's "T:" prefix, so
    // Traditional text comes from converting Simplified rather than from a separate string.
    EXPECT_EQ(session.window.lastMessage(), QLatin1String("T:") + kIntervalShortZh);
}

} // namespace
} // namespace qovane
