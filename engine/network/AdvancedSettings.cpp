#include "engine/network/AdvancedSettings.h"

#include "core/i18n/Localizer.h"
#include "core/settings/SettingsAccessor.h"
#include "core/settings/SettingsNames.h"
#include "core/view/ControlView.h"
#include "engine/common/SessionState.h"

#include <exception>

namespace qovane {
namespace {

using namespace settings_names;

const QString kCustomDnsEdit = QStringLiteral("dnsiptxt");
const QString kTrayGroup = QStringLiteral("sGroupBox4");
const QString kTrayCheckBox = QStringLiteral("taskmincheck");

// The default leaves DNS alone and the hand-typed list is the edit's text, so only the public
// presets carry their servers here.
enum class DnsKind { Default, Preset, Custom };

struct DnsChoice {
    const char* button;
    const char* index;
    DnsKind kind;
    const char* servers;
};

// In the order the OK button looks at them; the first one also stands for a missing index.
const DnsChoice kChoices[] = {
    {"sRadioButton2", "1", DnsKind::Default, ""},
    {"sRadioButton3", "2", DnsKind::Preset, "8.8.8.8,8.8.4.4"},
    {"sRadioButton7", "3", DnsKind::Preset, "223.5.5.5,223.6.6.6"},
    {"sRadioButton4", "4", DnsKind::Preset, "208.67.222.222,208.67.220.220"},
    {"sRadioButton5", "5", DnsKind::Preset, "114.114.114.119,114.114.115.119"},
    {"sRadioButton6", "6", DnsKind::Custom, ""},
};
const DnsChoice& kDefaultChoice = kChoices[0];

struct ControlText {
    const char* control;
    const char16_t* simplified;
    const char16_t* english;
};

const ControlText kTexts[] = {
    {"", u"高级设置", u"Advanced settings"},
    {"sButton1", u"确认", u"OK"},
    {"sButton2", u"取消", u"Cancel"},
    {"sGroupBox4", u"其它", u"Other"},
    {"taskmincheck", u"连接成功后最小化到任务栏", u"Minimized to the tray After successful"},
    {"sGroupBox5", u"DNS设置", u"DNS Settings"},
    {"sRadioButton2", u"设置默认DNS设置", u"set default DNS settings"},
    {"sRadioButton3", u"设置为GoogleDNS(8.8.8.8,8.8.4.4)", u"Set to GoogleDNS(8.8.8.8,8.8.4.4)"},
    {"sRadioButton4", u"设置为OpenDNS(208.67.222.222,208.67.220.220)",
     u"Set to OpenDNS(208.67.222.222,208.67.220.220)"},
    {"sRadioButton5", u"设置为安全DNS(114.114.114.119,114.114.115.119)",
     u"Set to security DNS(114.114.114.119,114.114.115.119)"},
    {"sRadioButton7", u"设置为阿里DNS(223.5.5.5,223.6.6.6)", u"Set to Ali DNS(223.5.5.5,223.6.6.6)"},
    {"sRadioButton6", u"手工设置为:", u"Custom setting:"},
};

const DnsChoice* choiceOfIndex(const QString& index) {
    if (index.isEmpty())
        return &kDefaultChoice;
    for (const DnsChoice& choice : kChoices) {
        if (index == QLatin1String(choice.index))
            return &choice;
    }
    return nullptr;
}

const DnsChoice* checkedChoice(const ControlView& dialog) {
    for (const DnsChoice& choice : kChoices) {
        if (dialog.isChecked(QLatin1String(choice.button)))
            return &choice;
    }
    return nullptr;
}

// Runs one group of reads or writes on the user's key; a settings failure ends only that group.
template <typename Group> void guarded(SettingsStore& store, Group group) {
    try {
        SettingsAccessor accessor(store);
        openUserSettingsKey(accessor, true);
        group(accessor);
    } catch (const SettingsError&) {
    }
}

} // namespace

// A stored index that names no choice keeps the servers the mirror already had; the servers
// of the default choice are ignored, whatever is stored beside it.
void AdvancedSettings::load() {
    SessionState& state = context_.state;
    guarded(context_.settings, [&](SettingsAccessor& accessor) {
        accessor.selectValue(kSelectDnsIndex);
        state.dns.presetIndex = accessor.readText();
        const DnsChoice* choice = choiceOfIndex(state.dns.presetIndex);
        if (!choice)
            return;
        if (choice->kind == DnsKind::Default) {
            state.dns.presetServers.clear();
            return;
        }
        accessor.selectValue(kSelectDnsValue);
        state.dns.presetServers = accessor.readText();
    });
    guarded(context_.settings, [&](SettingsAccessor& accessor) {
        accessor.selectValue(kTaskMinCheck);
        state.panel.minimizeAfterConnect = accessor.readBool();
    });
}

void AdvancedSettings::applyTexts(ControlView& dialog) const {
    for (const ControlText& text : kTexts) {
        dialog.setText(QLatin1String(text.control),
                       context_.localizer.text(QString::fromUtf16(text.simplified), QString::fromUtf16(text.english)));
    }
}

void AdvancedSettings::showState(ControlView& dialog) const {
    const SessionState& state = context_.state;
    if (const DnsChoice* choice = choiceOfIndex(state.dns.presetIndex))
        dialog.setChecked(QLatin1String(choice->button), true);
    dialog.setChecked(kTrayCheckBox, switchedOn(state.panel.minimizeAfterConnect));
    dialog.setEnabled(kTrayGroup, !state.dial.connected);
    dialog.setEnabled(kTrayCheckBox, !state.dial.connected);
}

// The hand-typed list is taken as typed: only an empty one is refused.
bool AdvancedSettings::accept(ControlView& dialog) {
    const DnsChoice* choice = checkedChoice(dialog);
    const QString typedServers = dialog.text(kCustomDnsEdit);
    if (choice && choice->kind == DnsKind::Custom && typedServers.isEmpty()) {
        dialog.showMessage(MessageKind::Warning, context_.localizer.text(QStringLiteral("DNS IP不能为空"),
                                                                         QStringLiteral("DNS IP can not be empty")));
        return false;
    }
    if (choice) {
        if (choice->kind == DnsKind::Default)
            restoreWhileInForce();
        context_.state.dns.presetServers =
            choice->kind == DnsKind::Custom ? typedServers : QString::fromLatin1(choice->servers);
        saveDnsChoice(QLatin1String(choice->index));
    }
    saveTrayChoice(dialog.isChecked(kTrayCheckBox));
    return true;
}

// The new servers wait for the next dial, but going back to the default must not leave the
// session's servers on the adapter until then.
void AdvancedSettings::restoreWhileInForce() {
    if (context_.state.dns.inForce != DnsInForce::sessionServers || !context_.restoreLocalDns)
        return;
    try {
        context_.restoreLocalDns();
    } catch (const std::exception&) {
        // A failed restore must not keep the choice from being stored.
    }
}

void AdvancedSettings::saveDnsChoice(const QString& index) {
    SessionState& state = context_.state;
    state.dns.presetIndex = index;
    guarded(context_.settings, [&](SettingsAccessor& accessor) {
        accessor.selectValue(kSelectDnsIndex);
        accessor.writeText(index);
        accessor.selectValue(kSelectDnsValue);
        accessor.writeText(state.dns.presetServers);
    });
}

// The mirror follows the choice even when it cannot be stored, so this run of the program
// still behaves as the user asked.
void AdvancedSettings::saveTrayChoice(bool minimize) {
    context_.state.panel.minimizeAfterConnect = minimize;
    guarded(context_.settings, [&](SettingsAccessor& accessor) {
        accessor.selectValue(kTaskMinCheck);
        accessor.writeBool(minimize);
    });
}

} // namespace qovane
