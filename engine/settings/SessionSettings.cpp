#include "engine/settings/SessionSettings.h"

#include "core/i18n/Localizer.h"
#include "core/ports/HotkeyService.h"
#include "core/settings/SettingsAccessor.h"
#include "core/settings/SettingsNames.h"
#include "core/view/ControlView.h"
#include "engine/common/SessionState.h"

#include <optional>

namespace qovane {
namespace {

using namespace settings_names;

const QString kAclCheckBox = QStringLiteral("aclcheck");
const QString kAclTimeEdit = QStringLiteral("acltime");
const QString kHotkeyCheckBox = QStringLiteral("shortcutkeycheck");
const QString kHotkeyList = QStringLiteral("shortcutname");
const QString kCacheCleanCheckBox = QStringLiteral("acldelcheck");
const QString kRedialCheckBox = QStringLiteral("redialcheck");
const QString kRedialTimeEdit = QStringLiteral("redialtime");
const QString kLockoutCheckBox = QStringLiteral("stoplocalcheck");

struct Message {
    const char16_t* simplified;
    const char16_t* english;
};

struct IntervalRule {
    const QString& control;
    int minimum;
    Message empty;
    Message tooShort;
    Message notNumber;
};

const IntervalRule kAutoChangeIpRule{
    kAclTimeEdit,
    30,
    {u"间隔时间不能为空", u"Interval can not be empty"},
    {u"间隔时间不能小于30秒", u"Interval Time cannot be less than 30 seconds"},
    {u"间隔时间必须是整数秒", u"Interval must be a whole number of seconds"},
};

const IntervalRule kRedialRule{
    kRedialTimeEdit,
    15,
    {u"自动重拨间隔时间不能为空", u"auto redial Interval can not be empty"},
    {u"自动重拨间隔时间不能小于15秒", u"auto redial Interval Time cannot be less than 15 seconds"},
    {u"自动重拨间隔时间必须是整数秒", u"auto redial Interval must be a whole number of seconds"},
};

// Decimal digits with an optional sign and nothing else: blanks, hexadecimal and fractions
// are refused, so the mirror always holds a text every reader converts the same way.
std::optional<int> wholeNumber(const QString& text) {
    const qsizetype digitsFrom = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    if (digitsFrom == text.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return std::nullopt;
    }
    bool fits = false;
    const int value = text.toInt(&fits, 10);
    return fits ? std::optional<int>(value) : std::nullopt;
}

std::optional<Message> brokenInterval(const ControlView& window, const IntervalRule& rule) {
    const QString text = window.text(rule.control);
    if (text.isEmpty())
        return rule.empty;
    const auto seconds = wholeNumber(text);
    if (!seconds)
        return rule.notNumber;
    if (*seconds < rule.minimum)
        return rule.tooShort;
    return std::nullopt;
}

std::optional<Message> firstBrokenRule(const ControlView& window) {
    if (window.isChecked(kAclCheckBox) && window.isChecked(kRedialCheckBox))
        return Message{u"自动换IP和自动重拨不能同时启用",
                       u"Auto redial and Auto Change IP cannot simultaneously enabled"};
    if (const auto broken = brokenInterval(window, kAutoChangeIpRule))
        return broken;
    if (const auto broken = brokenInterval(window, kRedialRule))
        return broken;
    if (window.text(kHotkeyList).isEmpty())
        return Message{u"热键不能为空", u"Hotkey can not be empty"};
    return std::nullopt;
}

// A stored text replaces the design default only when it holds something.
QString loadText(SettingsAccessor& accessor, QLatin1String name, ControlView& window, const QString& control) {
    accessor.selectValue(name);
    const QString text = accessor.readText();
    if (!text.isEmpty())
        window.setText(control, text);
    return text;
}

void loadCheck(SettingsAccessor& accessor, QLatin1String name, ControlView& window, const QString& control) {
    accessor.selectValue(name);
    window.setChecked(control, accessor.readBool());
}

void saveText(SettingsAccessor& accessor, QLatin1String name, const ControlView& window, const QString& control) {
    accessor.selectValue(name);
    accessor.writeText(window.text(control));
}

void saveCheck(SettingsAccessor& accessor, QLatin1String name, const ControlView& window, const QString& control) {
    accessor.selectValue(name);
    accessor.writeBool(window.isChecked(control));
}

} // namespace

void SessionSettings::loadSettings() {
    guarded(&SessionSettings::loadDnsPreset);
    guarded(&SessionSettings::loadAutoChangeIp);
    guarded(&SessionSettings::loadHotkey);
    guarded(&SessionSettings::loadCacheClean);
    guarded(&SessionSettings::loadRedial);
    guarded(&SessionSettings::loadLockout);
}

bool SessionSettings::checkSettings() {
    const auto broken = firstBrokenRule(context_.mainWindow);
    if (!broken)
        return true;
    context_.mainWindow.showMessage(
        MessageKind::Warning,
        context_.localizer.text(QString::fromUtf16(broken->simplified), QString::fromUtf16(broken->english)));
    return false;
}

void SessionSettings::saveSettings() {
    if (!checkSettings())
        return;
    guarded(&SessionSettings::saveAutoChangeIp);
    guarded(&SessionSettings::saveHotkey);
    guarded(&SessionSettings::saveCacheClean);
    guarded(&SessionSettings::saveRedial);
    guarded(&SessionSettings::saveLockout);
}

void SessionSettings::guarded(void (SessionSettings::*group)(SettingsAccessor&)) {
    try {
        SettingsAccessor accessor(context_.settings);
        openUserSettingsKey(accessor, true);
        (this->*group)(accessor);
    } catch (const SettingsError&) {
    }
}

// The preset's servers count only for a chosen preset other than the first, which stands for
// the adapter's own servers.
void SessionSettings::loadDnsPreset(SettingsAccessor& accessor) {
    SessionState& state = context_.state;
    accessor.selectValue(kSelectDnsIndex);
    state.dns.presetIndex = accessor.readText();
    if (state.dns.presetIndex.isEmpty() || state.dns.presetIndex == QLatin1String("1")) {
        state.dns.presetServers.clear();
        return;
    }
    accessor.selectValue(kSelectDnsValue);
    state.dns.presetServers = accessor.readText();
}

void SessionSettings::loadAutoChangeIp(SettingsAccessor& accessor) {
    loadText(accessor, kAclTime, context_.mainWindow, kAclTimeEdit);
    loadCheck(accessor, kAclCheck, context_.mainWindow, kAclCheckBox);
    mirrorAutoChangeIp();
}

// The stored name is mirrored as stored, even one the list does not offer, which a list
// without free text could not hand back.
void SessionSettings::loadHotkey(SettingsAccessor& accessor) {
    const QString stored = loadText(accessor, kShortcutName, context_.mainWindow, kHotkeyList);
    loadCheck(accessor, kShortcutKeyCheck, context_.mainWindow, kHotkeyCheckBox);
    mirrorHotkey(stored.isEmpty() ? context_.mainWindow.text(kHotkeyList) : stored);
}

void SessionSettings::loadCacheClean(SettingsAccessor& accessor) {
    loadCheck(accessor, kAclDeleteCheck, context_.mainWindow, kCacheCleanCheckBox);
    mirrorCacheClean();
}

void SessionSettings::loadRedial(SettingsAccessor& accessor) {
    loadText(accessor, kRedialTime, context_.mainWindow, kRedialTimeEdit);
    loadCheck(accessor, kRedialCheck, context_.mainWindow, kRedialCheckBox);
    mirrorRedial();
}

void SessionSettings::loadLockout(SettingsAccessor& accessor) {
    loadCheck(accessor, kStopLocalCheck, context_.mainWindow, kLockoutCheckBox);
    mirrorLockout();
}

void SessionSettings::saveAutoChangeIp(SettingsAccessor& accessor) {
    saveText(accessor, kAclTime, context_.mainWindow, kAclTimeEdit);
    saveCheck(accessor, kAclCheck, context_.mainWindow, kAclCheckBox);
    mirrorAutoChangeIp();
}

void SessionSettings::saveHotkey(SettingsAccessor& accessor) {
    saveText(accessor, kShortcutName, context_.mainWindow, kHotkeyList);
    saveCheck(accessor, kShortcutKeyCheck, context_.mainWindow, kHotkeyCheckBox);
    mirrorHotkey(context_.mainWindow.text(kHotkeyList));
}

void SessionSettings::saveCacheClean(SettingsAccessor& accessor) {
    saveCheck(accessor, kAclDeleteCheck, context_.mainWindow, kCacheCleanCheckBox);
    mirrorCacheClean();
}

void SessionSettings::saveRedial(SettingsAccessor& accessor) {
    saveText(accessor, kRedialTime, context_.mainWindow, kRedialTimeEdit);
    saveCheck(accessor, kRedialCheck, context_.mainWindow, kRedialCheckBox);
    mirrorRedial();
}

void SessionSettings::saveLockout(SettingsAccessor& accessor) {
    saveCheck(accessor, kStopLocalCheck, context_.mainWindow, kLockoutCheckBox);
    mirrorLockout();
}

// A switched-off feature keeps its last interval mirror; readers look at the flag first.
void SessionSettings::mirrorAutoChangeIp() {
    const bool on = context_.mainWindow.isChecked(kAclCheckBox);
    context_.state.panel.autoChangeIp = flag::of(on);
    if (on)
        context_.state.panel.autoChangeIpSeconds = context_.mainWindow.text(kAclTimeEdit);
}

// A key another program holds is told in the status line, so the user can choose another one
// rather than wait for presses that never arrive; the setting stays on, and the key is tried
// again at the next load or save.
void SessionSettings::mirrorHotkey(const QString& keyName) {
    SessionState& state = context_.state;
    if (!context_.mainWindow.isChecked(kHotkeyCheckBox)) {
        state.panel.hotkey = flag::off;
        if (state.panel.hotkeyId != 0)
            context_.hotkeys.unregisterHotkey(state.panel.hotkeyId);
        return;
    }
    state.panel.hotkey = flag::on;
    state.panel.hotkeyName = keyName;
    if (!isHotkeyName(keyName))
        return;
    state.panel.hotkeyId = kHotkeyId;
    if (context_.hotkeys.registerHotkey(state.panel.hotkeyId, keyName))
        return;
    context_.mainWindow.setTextColor(QStringLiteral("statuslabel"), TextColor::Red);
    context_.mainWindow.setText(
        QStringLiteral("statuslabel"),
        context_.localizer
            .text(QStringLiteral("热键%1已被其他程序占用，请换一个热键"),
                  QStringLiteral("The hotkey %1 is taken by another program, please choose another one"))
            .arg(keyName));
}

void SessionSettings::mirrorCacheClean() {
    context_.state.panel.cleanBrowserCache = flag::of(context_.mainWindow.isChecked(kCacheCleanCheckBox));
}

void SessionSettings::mirrorRedial() {
    const bool on = context_.mainWindow.isChecked(kRedialCheckBox);
    context_.state.panel.redial = flag::of(on);
    if (on)
        context_.state.panel.redialSeconds = context_.mainWindow.text(kRedialTimeEdit);
}

void SessionSettings::mirrorLockout() {
    context_.state.panel.lockout = flag::of(context_.mainWindow.isChecked(kLockoutCheckBox));
}

} // namespace qovane
