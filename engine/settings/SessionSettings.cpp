#include "engine/settings/SessionSettings.h"

#include "core/i18n/Localizer.h"
#include "core/ports/HotkeyService.h"
#include "core/settings/SettingsAccessor.h"
#include "core/settings/SettingsNames.h"
#include "engine/common/SessionState.h"
#include "engine/settings/SettingsPanelView.h"

#include <functional>
#include <optional>
#include <variant>

namespace qovane {

enum class PanelGroup { AutoChangeIp, Hotkey, CacheClean, Redial, Lockout };

namespace {

using namespace settings_names;

struct Message {
    const char16_t* simplified;
    const char16_t* english;
};

struct IntervalRule {
    PanelField field;
    int minimum;
    Message empty;
    Message tooShort;
    Message notNumber;
};

const IntervalRule kAutoChangeIpRule{
    PanelField::autoChangeIpSeconds,
    30,
    {u"间隔时间不能为空", u"Interval can not be empty"},
    {u"间隔时间不能小于30秒", u"Interval Time cannot be less than 30 seconds"},
    {u"间隔时间必须是整数秒", u"Interval must be a whole number of seconds"},
};

const IntervalRule kRedialRule{
    PanelField::redialSeconds,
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

std::optional<Message> brokenInterval(const SettingsPanelView& panel, const IntervalRule& rule) {
    const QString text = panel.text(rule.field);
    if (text.isEmpty())
        return rule.empty;
    const auto seconds = wholeNumber(text);
    if (!seconds)
        return rule.notNumber;
    if (*seconds < rule.minimum)
        return rule.tooShort;
    return std::nullopt;
}

std::optional<Message> firstBrokenRule(const SettingsPanelView& panel) {
    if (panel.isOn(PanelSwitch::autoChangeIp) && panel.isOn(PanelSwitch::redial))
        return Message{u"自动换IP和自动重拨不能同时启用",
                       u"Auto redial and Auto Change IP cannot simultaneously enabled"};
    if (const auto broken = brokenInterval(panel, kAutoChangeIpRule))
        return broken;
    if (const auto broken = brokenInterval(panel, kRedialRule))
        return broken;
    if (panel.text(PanelField::hotkeyName).isEmpty())
        return Message{u"热键不能为空", u"Hotkey can not be empty"};
    return std::nullopt;
}

// The groups are stored and mirrored on their own, in this order.
const PanelGroup kGroupOrder[] = {PanelGroup::AutoChangeIp, PanelGroup::Hotkey, PanelGroup::CacheClean,
                                  PanelGroup::Redial, PanelGroup::Lockout};

// One stored setting of the panel: the value name it is stored under, the control that shows
// it (whose design state is the default; a switch is stored as a bool, a field as text) and
// the mirror the rest of the program reads. Every group has one switch; a text's mirror
// follows its group's switch, refreshed only while the switch is on. Within a group the text
// comes first, so a text read before a failing switch stays shown.
struct PanelSetting {
    PanelGroup group;
    QLatin1String storedName;
    std::variant<PanelSwitch, PanelField> control;
    // The mirror of a switch, or the way a text reaches its mirror.
    std::optional<bool> PanelMirror::*switchMirror;
    void (*mirrorText)(PanelMirror&, const QString&);
};

void mirrorAutoChangeIpSeconds(PanelMirror& panel, const QString& text) {
    panel.autoChangeIpSeconds = PanelSeconds(text);
}
void mirrorHotkeyName(PanelMirror& panel, const QString& text) {
    panel.hotkeyName = text;
}
void mirrorRedialSeconds(PanelMirror& panel, const QString& text) {
    panel.redialSeconds = PanelSeconds(text);
}

const PanelSetting kPanelSettings[] = {
    {PanelGroup::AutoChangeIp, kAclTime, PanelField::autoChangeIpSeconds, nullptr, mirrorAutoChangeIpSeconds},
    {PanelGroup::AutoChangeIp, kAclCheck, PanelSwitch::autoChangeIp, &PanelMirror::autoChangeIp, nullptr},
    {PanelGroup::Hotkey, kShortcutName, PanelField::hotkeyName, nullptr, mirrorHotkeyName},
    {PanelGroup::Hotkey, kShortcutKeyCheck, PanelSwitch::hotkey, &PanelMirror::hotkey, nullptr},
    {PanelGroup::CacheClean, kAclDeleteCheck, PanelSwitch::cleanBrowserCache, &PanelMirror::cleanBrowserCache, nullptr},
    {PanelGroup::Redial, kRedialTime, PanelField::redialSeconds, nullptr, mirrorRedialSeconds},
    {PanelGroup::Redial, kRedialCheck, PanelSwitch::redial, &PanelMirror::redial, nullptr},
    {PanelGroup::Lockout, kStopLocalCheck, PanelSwitch::lockout, &PanelMirror::lockout, nullptr},
};

template <typename Visit> void forEachSetting(PanelGroup group, Visit visit) {
    for (const PanelSetting& setting : kPanelSettings) {
        if (setting.group == group)
            visit(setting);
    }
}

// Answers the text as stored; a stored text replaces the design default only when it holds
// something.
QString loadSetting(SettingsAccessor& accessor, const PanelSetting& setting, SettingsPanelView& panel) {
    accessor.selectValue(setting.storedName);
    if (const auto* onOff = std::get_if<PanelSwitch>(&setting.control)) {
        panel.setOn(*onOff, accessor.readBool());
        return {};
    }
    const QString text = accessor.readText();
    if (!text.isEmpty())
        panel.setText(std::get<PanelField>(setting.control), text);
    return text;
}

void saveSetting(SettingsAccessor& accessor, const PanelSetting& setting, const SettingsPanelView& panel) {
    accessor.selectValue(setting.storedName);
    if (const auto* onOff = std::get_if<PanelSwitch>(&setting.control))
        accessor.writeBool(panel.isOn(*onOff));
    else
        accessor.writeText(panel.text(std::get<PanelField>(setting.control)));
}

} // namespace

void SessionSettings::loadSettings() {
    guarded([this](SettingsAccessor& accessor) { loadDnsPreset(accessor); });
    for (PanelGroup group : kGroupOrder) {
        guarded([&](SettingsAccessor& accessor) {
            QString loadedText;
            forEachSetting(group, [&](const PanelSetting& setting) {
                const QString stored = loadSetting(accessor, setting, context_.panel);
                if (std::holds_alternative<PanelField>(setting.control))
                    loadedText = stored;
            });
            mirror(group, loadedText);
        });
    }
}

bool SessionSettings::checkSettings() {
    const auto broken = firstBrokenRule(context_.panel);
    if (!broken)
        return true;
    context_.panel.warn(
        context_.localizer.text(QString::fromUtf16(broken->simplified), QString::fromUtf16(broken->english)));
    return false;
}

void SessionSettings::saveSettings() {
    if (!checkSettings())
        return;
    for (PanelGroup group : kGroupOrder) {
        guarded([&](SettingsAccessor& accessor) {
            forEachSetting(group, [&](const PanelSetting& setting) { saveSetting(accessor, setting, context_.panel); });
            mirror(group, {});
        });
    }
}

void SessionSettings::guarded(const std::function<void(SettingsAccessor&)>& group) {
    try {
        SettingsAccessor accessor(context_.settings);
        openUserSettingsKey(accessor, true);
        group(accessor);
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

// A switched-off feature keeps its last text mirror; readers look at the switch first. A text
// just loaded is mirrored as stored, so a hotkey name the list does not offer is kept even
// where a list without free text could not hand it back.
void SessionSettings::mirror(PanelGroup group, const QString& loadedText) {
    PanelMirror& panel = context_.state.panel;
    bool on = false;
    forEachSetting(group, [&](const PanelSetting& setting) {
        if (const auto* onOff = std::get_if<PanelSwitch>(&setting.control)) {
            on = context_.panel.isOn(*onOff);
            panel.*setting.switchMirror = on;
        }
    });
    forEachSetting(group, [&](const PanelSetting& setting) {
        const auto* field = std::get_if<PanelField>(&setting.control);
        if (field && on)
            setting.mirrorText(panel, loadedText.isEmpty() ? context_.panel.text(*field) : loadedText);
    });
    if (group == PanelGroup::Hotkey)
        applyHotkey();
    if (group == PanelGroup::Lockout && context_.lockoutChosen)
        context_.lockoutChosen(on);
}

// A key another program holds is told, so the user can choose another one rather than wait for
// presses that never arrive; the setting stays on, and the key is tried again at the next load
// or save.
void SessionSettings::applyHotkey() {
    SessionState& state = context_.state;
    if (!switchedOn(state.panel.hotkey)) {
        if (state.panel.hotkeyId != 0)
            context_.hotkeys.unregisterHotkey(state.panel.hotkeyId);
        return;
    }
    const QString& keyName = state.panel.hotkeyName;
    if (!isHotkeyName(keyName))
        return;
    state.panel.hotkeyId = kHotkeyId;
    if (context_.hotkeys.registerHotkey(state.panel.hotkeyId, keyName))
        return;
    context_.panel.showHotkeyTaken(
        context_.localizer
            .text(QStringLiteral("热键%1已被其他程序占用，请换一个热键"),
                  QStringLiteral("The hotkey %1 is taken by another program, please choose another one"))
            .arg(keyName));
}

} // namespace qovane
