/*
 * Tests for the advanced-settings engine, which reads stored DNS and tray values into the shared
 * session mirrors, fills a recorded dialog with texts and state, and writes the dialog back to the
 * store and the mirrors when it is accepted. Each test builds a Harness, in which one
 * SessionState, an emulated settings store and a Localizer are shared by the engine and by a
 * restore callback that only counts its calls. The dialog is always reached through a
 * NamedAdvancedSettingsView built around a RecordingControlView. The flow is load() first, then
 * applyTexts and showState when the dialog opens, then accept() to read the controls back.
 */
#include "tests/support/QtPrinters.h"

#include "tests/support/FakeConverters.h"

#include "adapters/emulated/EmulatedSettingsStore.h"
#include "core/i18n/Localizer.h"
#include "core/settings/SettingsNames.h"
#include "engine/common/SessionState.h"
#include "engine/network/AdvancedSettings.h"
#include "tests/support/RecordingControlView.h"
#include "ui/network/NamedAdvancedSettingsView.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace qovane {
namespace {

using testing::MarkingConverter;
using testing::RecordingControlView;
using namespace settings_names;

// The DNS edit's design text as the engine exposes it, used to show that opening the dialog leaves
// the edit untouched.
const QString kDesignDns = QString::fromUtf16(AdvancedSettings::customDnsDesignText);
// Control name of the tray checkbox, used as the key for its check state, its enabled state and
// its text.
const QString kTray = QStringLiteral("taskmincheck");

// The engine reaches the recorded controls through the dialog's own name mapping.
void applyTexts(const AdvancedSettings& engine, RecordingControlView& dialog) {
    // A fresh name-mapping view is built around the dialog for each call, so the helpers keep no
    // state between steps.
    NamedAdvancedSettingsView view(dialog);
    engine.applyTexts(view);
}
void showState(const AdvancedSettings& engine, RecordingControlView& dialog) {
    NamedAdvancedSettingsView view(dialog);
    engine.showState(view);
}
bool accept(AdvancedSettings& engine, RecordingControlView& dialog) {
    NamedAdvancedSettingsView view(dialog);
    return engine.accept(view);
}

// One program run: its shared state, the store, and a count of adapter restores.
struct Harness {
    // Members are initialised in declaration order, so state, store and converter exist before the
    // localizer and context that take them, and the engine comes last.
    EmulatedSettingsStore store;
    SessionState state;
    MarkingConverter converter;
    // The tests set languageMode after construction and expect the texts to follow, so the
    // localizer must see the live state member.
    Localizer localizer{state.languageMode, converter};
    int restores = 0;
    // The restore callback only counts, so the OK cases can assert exactly how many times the
    // local DNS would have been restored; it captures this, so Harness is always built in place.
    AdvancedSettingsContext context{state, store, localizer, [this] {
                                        ++restores;
                                    }};
    AdvancedSettings engine{context};

    // Writes straight into the current-user key, bypassing the engine, to set up what load() will
    // find.
    void plant(QLatin1String name, const SettingsValue& value) {
        store.plant(SettingsScope::CurrentUser, kUserKeyPath, name, value);
    }
    // Reads back what the engine wrote; nullopt means the value was never written.
    std::optional<SettingsValue> stored(QLatin1String name) const {
        return store.readValue(SettingsScope::CurrentUser, kUserKeyPath, name);
    }
    // A freshly opened dialog as the engine prepares it.
    RecordingControlView openDialog() {
        // The edit is seeded with its design text before texts and state are applied, as a dialog
        // built from its design would start.
        RecordingControlView dialog;
        dialog.setText(QStringLiteral("dnsiptxt"), kDesignDns);
        applyTexts(engine, dialog);
        showState(engine, dialog);
        return dialog;
    }
};

// Wraps a UTF-8 literal as a text SettingsValue inside an optional, so it fits the case tables'
// optional fields.
std::optional<SettingsValue> text(const char* value) {
    return SettingsValue::ofText(QString::fromUtf8(value));
}

// One load scenario: a nullopt value is not planted, and the expectations are checked against
// mirrors that were seeded before the load.
struct LoadCase {
    const char* name;
    std::optional<SettingsValue> index;
    std::optional<SettingsValue> servers;
    std::optional<SettingsValue> tray;
    QString expectedIndex;
    QString expectedServers;          // the mirror held "old" before loading
    std::optional<bool> expectedTray; // the mirror was unset before loading
};

// Traced examples: nothing stored clears the index and servers and sets the tray to false; index
// "1" clears the servers even when servers are stored; index "7" leaves "old"; a number as index
// leaves "before" and "old" but the tray is still read; a text tray leaves the tray mirror unset.
const LoadCase kLoadCases[] = {
    {"nothing stored", {}, {}, {}, "", "", false},
    {"default with servers beside it", text("1"), text("8.8.8.8"), SettingsValue::ofNumber(0), "1", "", false},
    {"Google", text("2"), text("8.8.8.8,8.8.4.4"), SettingsValue::ofNumber(1), "2", "8.8.8.8,8.8.4.4", true},
    {"hand-typed", text("6"), text("1.1.1.1;x"), {}, "6", "1.1.1.1;x", false},
    {"preset without servers", text("4"), {}, {}, "4", "", false},
    {"unknown index keeps servers", text("7"), text("9.9.9.9"), {}, "7", "old", false},
    {"any non-zero number is on", {}, {}, SettingsValue::ofNumber(5), "", "", true},
    {"index of wrong type ends only its group", SettingsValue::ofNumber(2), text("9.9.9.9"), SettingsValue::ofNumber(1),
     "before", "old", true},
    {"servers of wrong type", text("3"), SettingsValue::ofNumber(1), {}, "3", "old", false},
    {"tray of wrong type ends only its group", text("5"), text("114.114.114.119"), text("1"), "5", "114.114.114.119",
     std::nullopt},
};

TEST(AdvancedSettings, LoadFillsTheMirrors) {
    for (const LoadCase& test : kLoadCases) {
        SCOPED_TRACE(test.name);
        Harness harness;
        // These sentinels let each case tell a mirror that load() cleared from one it never
        // touched.
        harness.state.dns.presetIndex = QStringLiteral("before");
        harness.state.dns.presetServers = QStringLiteral("old");
        if (test.index)
            harness.plant(kSelectDnsIndex, *test.index);
        if (test.servers)
            harness.plant(kSelectDnsValue, *test.servers);
        if (test.tray)
            harness.plant(kTaskMinCheck, *test.tray);
        harness.engine.load();
        EXPECT_EQ(harness.state.dns.presetIndex, test.expectedIndex);
        EXPECT_EQ(harness.state.dns.presetServers, test.expectedServers);
        EXPECT_EQ(harness.state.panel.minimizeAfterConnect, test.expectedTray);
    }
}

// Listed in preset order, index 1 to 6, so sRadioButton7 is the third preset, not the last.
const QStringList kDnsButtons = {QStringLiteral("sRadioButton2"), QStringLiteral("sRadioButton3"),
                                 QStringLiteral("sRadioButton7"), QStringLiteral("sRadioButton4"),
                                 QStringLiteral("sRadioButton5"), QStringLiteral("sRadioButton6")};

// The result keeps kDnsButtons order, so comparing it with an exact list also catches a second
// button being checked.
QStringList checkedDnsButtons(const RecordingControlView& dialog) {
    QStringList checked;
    for (const QString& button : kDnsButtons) {
        if (dialog.isChecked(button))
            checked.append(button);
    }
    return checked;
}

// Indexes "" and "1" both check the default button, while "0" and any non-numeric index check
// none.
TEST(AdvancedSettings, OpeningShowsTheMirroredChoices) {
    const struct {
        const char* index;
        QStringList checked;
    } cases[] = {
        {"", {QStringLiteral("sRadioButton2")}},
        {"1", {QStringLiteral("sRadioButton2")}},
        {"2", {QStringLiteral("sRadioButton3")}},
        {"3", {QStringLiteral("sRadioButton7")}},
        {"4", {QStringLiteral("sRadioButton4")}},
        {"5", {QStringLiteral("sRadioButton5")}},
        {"6", {QStringLiteral("sRadioButton6")}},
        {"0", {}},
        {"x", {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.index);
        Harness harness;
        // The servers mirror holds a value in every case, so a checked button can come only from
        // the index.
        harness.state.dns.presetIndex = QString::fromUtf8(test.index);
        harness.state.dns.presetServers = QStringLiteral("5.5.5.5");
        // Any mirror but an engaged "on" leaves the choice unchecked.
        harness.state.panel.minimizeAfterConnect = QLatin1String(test.index) == QLatin1String("2");
        const RecordingControlView dialog = harness.openDialog();
        EXPECT_EQ(checkedDnsButtons(dialog), test.checked);
        // The edit keeps its design text even when a hand-typed list is in force.
        EXPECT_EQ(dialog.text(QStringLiteral("dnsiptxt")), kDesignDns);
        EXPECT_EQ(dialog.isChecked(kTray), QLatin1String(test.index) == QLatin1String("2"));
    }
}

// The tray group and checkbox follow the connection state, while the DNS choices stay usable
// either way.
TEST(AdvancedSettings, TrayChoiceIsLockedOnlyWhileConnected) {
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected);
        Harness harness;
        harness.state.dial.connected = connected;
        RecordingControlView dialog;
        // Both controls start disabled, so the not-connected case shows that showState actively
        // enables them rather than leaving a default.
        dialog.disabled = {QStringLiteral("sGroupBox4"), kTray};
        showState(harness.engine, dialog);
        EXPECT_EQ(dialog.isEnabled(QStringLiteral("sGroupBox4")), !connected);
        EXPECT_EQ(dialog.isEnabled(kTray), !connected);
        for (const QString& button : kDnsButtons)
            EXPECT_TRUE(dialog.isEnabled(button)) << button.toStdString();
    }
}

// One OK scenario: a nullopt stored value means nothing may be written, and restores is the
// expected number of restore callbacks.
struct OkCase {
    const char* name;
    const char* button; // nullptr: no DNS choice checked
    const char* typed;
    DnsInForce localDns;
    std::optional<SettingsValue> storedIndex;
    std::optional<SettingsValue> storedServers;
    const char* mirroredServers;
    int restores;
};

// Only the default choice while session servers are in force restores the local DNS, once. Presets
// store their fixed lists, a hand-typed list is stored exactly as typed, " " counts as non-empty,
// and no checked choice writes nothing.
const OkCase kOkCases[] = {
    {"default", "sRadioButton2", "", DnsInForce::localServers, text("1"), text(""), "", 0},
    {"default while preset in force", "sRadioButton2", "", DnsInForce::sessionServers, text("1"), text(""), "", 1},
    {"default with unknown local state", "sRadioButton2", "", DnsInForce::unknown, text("1"), text(""), "", 0},
    {"Google", "sRadioButton3", "", DnsInForce::sessionServers, text("2"), text("8.8.8.8,8.8.4.4"), "8.8.8.8,8.8.4.4",
     0},
    {"Ali", "sRadioButton7", "", DnsInForce::localServers, text("3"), text("223.5.5.5,223.6.6.6"),
     "223.5.5.5,223.6.6.6", 0},
    {"OpenDNS", "sRadioButton4", "", DnsInForce::localServers, text("4"), text("208.67.222.222,208.67.220.220"),
     "208.67.222.222,208.67.220.220", 0},
    {"secure DNS", "sRadioButton5", "", DnsInForce::localServers, text("5"), text("114.114.114.119,114.114.115.119"),
     "114.114.114.119,114.114.115.119", 0},
    {"hand-typed, taken as typed", "sRadioButton6", " 1.1.1.1 ;nonsense", DnsInForce::sessionServers, text("6"),
     text(" 1.1.1.1 ;nonsense"), " 1.1.1.1 ;nonsense", 0},
    {"blanks are not an empty list", "sRadioButton6", " ", DnsInForce::localServers, text("6"), text(" "), " ", 0},
    {"no choice checked", nullptr, "", DnsInForce::sessionServers, {}, {}, "untouched", 0},
};

TEST(AdvancedSettings, OkStoresAndMirrorsTheChoice) {
    for (const OkCase& test : kOkCases) {
        SCOPED_TRACE(test.name);
        Harness harness;
        harness.state.dns.inForce = test.localDns;
        // Sentinels show which mirrors accept() updates: "9" survives only when no index is
        // stored.
        harness.state.dns.presetIndex = QStringLiteral("9");
        harness.state.dns.presetServers = QStringLiteral("untouched");
        RecordingControlView dialog;
        if (test.button)
            dialog.setChecked(QString::fromUtf8(test.button), true);
        // Every case types into the edit, so the preset cases also show that the typed text is
        // ignored unless the hand-typed choice is checked.
        dialog.setText(QStringLiteral("dnsiptxt"), QString::fromUtf8(test.typed));
        ASSERT_TRUE(accept(harness.engine, dialog));
        EXPECT_TRUE(dialog.messages.isEmpty());
        EXPECT_EQ(harness.stored(kSelectDnsIndex), test.storedIndex);
        EXPECT_EQ(harness.stored(kSelectDnsValue), test.storedServers);
        EXPECT_EQ(harness.state.dns.presetServers, QString::fromUtf8(test.mirroredServers));
        EXPECT_EQ(harness.state.dns.presetIndex, test.storedIndex ? test.storedIndex->text : QStringLiteral("9"));
        EXPECT_EQ(harness.restores, test.restores);
    }
}

// accept() writes the tray choice as number 1 or 0 even when the checkbox is disabled, and it
// updates the mirror the same way.
TEST(AdvancedSettings, OkStoresTheTrayChoiceEvenWhileLocked) {
    for (const bool minimize : {false, true}) {
        SCOPED_TRACE(minimize);
        Harness harness;
        RecordingControlView dialog;
        dialog.setChecked(kTray, minimize);
        dialog.setEnabled(kTray, false);
        ASSERT_TRUE(accept(harness.engine, dialog));
        EXPECT_EQ(harness.stored(kTaskMinCheck), SettingsValue::ofNumber(minimize ? 1 : 0));
        EXPECT_EQ(harness.state.panel.minimizeAfterConnect, minimize);
    }
}

// The edit is never set here, so the checked hand-typed choice has an empty list, and the check
// runs in each language.
TEST(AdvancedSettings, EmptyHandTypedListIsRefusedAndChangesNothing) {
    for (const int mode : {language::simplifiedChinese, language::english, language::traditionalChinese}) {
        SCOPED_TRACE(mode);
        Harness harness;
        harness.state.languageMode = mode;
        harness.state.dns.inForce = DnsInForce::sessionServers;
        harness.state.dns.presetServers = QStringLiteral("8.8.8.8,8.8.4.4");
        harness.state.panel.minimizeAfterConnect = false;
        RecordingControlView dialog;
        dialog.setChecked(QStringLiteral("sRadioButton6"), true);
        dialog.setChecked(kTray, true);
        // A refusal returns false, which keeps the dialog open, and it writes neither the DNS
        // values nor the tray value that was checked.
        EXPECT_FALSE(accept(harness.engine, dialog));
        ASSERT_EQ(dialog.messages.size(), 1);
        EXPECT_EQ(dialog.messages.first().kind, MessageKind::Warning);
        // The traditional expectation carries the mark that the test converter adds, and every
        // other mode expects the simplified text.
        const QString expected = mode == language::english              ? QStringLiteral("DNS IP can not be empty")
                                 : mode == language::traditionalChinese ? QStringLiteral("T:DNS IP不能为空")
                                                                        : QStringLiteral("DNS IP不能为空");
        EXPECT_EQ(dialog.lastMessage(), expected);
        for (const QLatin1String name : {kSelectDnsIndex, kSelectDnsValue, kTaskMinCheck})
            EXPECT_FALSE(harness.stored(name).has_value()) << name.data();
        EXPECT_EQ(harness.state.dns.presetServers, QStringLiteral("8.8.8.8,8.8.4.4"));
        EXPECT_EQ(harness.state.panel.minimizeAfterConnect, false);
        EXPECT_EQ(harness.restores, 0);
    }
}

// A read-only store and a throwing restore callback must still let accept() return true.
TEST(AdvancedSettings, StoreAndRestoreFailuresDoNotKeepTheDialogOpen) {
    Harness harness;
    harness.store.setReadOnly(SettingsScope::CurrentUser, true);
    harness.state.dns.inForce = DnsInForce::sessionServers;
    // The restore callback is replaced after harness.engine was built, so a second engine is
    // constructed from the context that holds the throwing callback.
    harness.context.restoreLocalDns = [] {
        throw std::runtime_error("adapter gone");
    };
    AdvancedSettings engine(harness.context);
    RecordingControlView dialog;
    dialog.setChecked(QStringLiteral("sRadioButton2"), true);
    dialog.setChecked(kTray, true);
    EXPECT_TRUE(accept(engine, dialog));
    EXPECT_FALSE(harness.stored(kSelectDnsIndex).has_value());
    // Although the store refused the write, the mirrors still take the accepted choice: the
    // default's empty servers and the checked tray.
    EXPECT_EQ(harness.state.dns.presetServers, QString());
    EXPECT_EQ(harness.state.panel.minimizeAfterConnect, true);
}

// Cancel only closes the dialog: opening it must already leave the store as it was.
TEST(AdvancedSettings, OpeningWritesNothing) {
    Harness harness;
    // A stored hand-typed choice (index "6") with its list, so opening must check sRadioButton6
    // without writing the list back.
    harness.plant(kSelectDnsIndex, SettingsValue::ofText(QStringLiteral("6")));
    harness.plant(kSelectDnsValue, SettingsValue::ofText(QStringLiteral("4.4.4.4")));
    harness.engine.load();
    const RecordingControlView dialog = harness.openDialog();
    EXPECT_EQ(checkedDnsButtons(dialog), QStringList{QStringLiteral("sRadioButton6")});
    EXPECT_EQ(harness.stored(kSelectDnsValue), SettingsValue::ofText(QStringLiteral("4.4.4.4")));
    EXPECT_FALSE(harness.stored(kTaskMinCheck).has_value());
    EXPECT_EQ(harness.restores, 0);
}

// Mode 0 is not a known language and falls back to the simplified Chinese texts.
TEST(AdvancedSettings, TextsFollowTheLanguage) {
    const struct {
        int mode;
        const char* caption;
        const char* ok;
        const char* tray;
        const char* custom;
    } cases[] = {
        {language::simplifiedChinese, "高级设置", "确认", "连接成功后最小化到任务栏", "手工设置为:"},
        {language::english, "Advanced settings", "OK", "Minimized to the tray After successful", "Custom setting:"},
        {language::traditionalChinese, "T:高级设置", "T:确认", "T:连接成功后最小化到任务栏", "T:手工设置为:"},
        {0, "高级设置", "确认", "连接成功后最小化到任务栏", "手工设置为:"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mode);
        Harness harness;
        harness.state.languageMode = test.mode;
        RecordingControlView dialog;
        applyTexts(harness.engine, dialog);
        // The window caption is recorded under the empty control name.
        EXPECT_EQ(dialog.text(QString()), QString::fromUtf8(test.caption));
        EXPECT_EQ(dialog.text(QStringLiteral("sButton1")), QString::fromUtf8(test.ok));
        EXPECT_EQ(dialog.text(kTray), QString::fromUtf8(test.tray));
        EXPECT_EQ(dialog.text(QStringLiteral("sRadioButton6")), QString::fromUtf8(test.custom));
        for (const QString& button : kDnsButtons)
            EXPECT_FALSE(dialog.text(button).isEmpty()) << button.toStdString();
        // The hand-typed list is the user's, never replaced by a text of the language.
        EXPECT_FALSE(dialog.texts.contains(QStringLiteral("dnsiptxt")));
    }
}

} // namespace
} // namespace qovane
