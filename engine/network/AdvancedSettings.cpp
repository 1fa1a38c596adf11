#include "engine/network/AdvancedSettings.h"

#include "core/i18n/Localizer.h"
#include "core/settings/SettingsAccessor.h"
#include "core/settings/SettingsNames.h"
#include "engine/common/SessionState.h"
#include "engine/network/AdvancedSettingsView.h"

#include <exception>

namespace qovane {
namespace {

using namespace settings_names;

// The default leaves DNS alone and the hand-typed list is the edit's text, so only the public
// presets carry their servers here.
enum class DnsKind { Default, Preset, Custom };

struct StoredChoice {
    DnsChoice choice;
    const char* index;
    DnsKind kind;
    const char* servers;
};

// The stored index of each choice; the first one also stands for a missing index.
const StoredChoice kChoices[] = {
    {DnsChoice::adapterDefault, "1", DnsKind::Default, ""},
    {DnsChoice::google, "2", DnsKind::Preset, "8.8.8.8,8.8.4.4"},
    {DnsChoice::ali, "3", DnsKind::Preset, "223.5.5.5,223.6.6.6"},
    {DnsChoice::openDns, "4", DnsKind::Preset, "208.67.222.222,208.67.220.220"},
    {DnsChoice::secureDns, "5", DnsKind::Preset, "114.114.114.119,114.114.115.119"},
    {DnsChoice::handTyped, "6", DnsKind::Custom, ""},
};
const StoredChoice& kDefaultChoice = kChoices[0];

template <typename Part> struct PartText {
    Part part;
    const char16_t* simplified;
    const char16_t* english;
};

const PartText<AdvancedSettingsText> kTexts[] = {
    {AdvancedSettingsText::caption, u"高级设置", u"Advanced settings"},
    {AdvancedSettingsText::okButton, u"确认", u"OK"},
    {AdvancedSettingsText::cancelButton, u"取消", u"Cancel"},
    {AdvancedSettingsText::otherGroup, u"其它", u"Other"},
    {AdvancedSettingsText::trayChoice, u"连接成功后最小化到任务栏", u"Minimized to the tray After successful"},
    {AdvancedSettingsText::dnsGroup, u"DNS设置", u"DNS Settings"},
};

const PartText<DnsChoice> kChoiceTexts[] = {
    {DnsChoice::adapterDefault, u"设置默认DNS设置", u"set default DNS settings"},
    {DnsChoice::google, u"设置为GoogleDNS(8.8.8.8,8.8.4.4)", u"Set to GoogleDNS(8.8.8.8,8.8.4.4)"},
    {DnsChoice::openDns, u"设置为OpenDNS(208.67.222.222,208.67.220.220)",
     u"Set to OpenDNS(208.67.222.222,208.67.220.220)"},
    {DnsChoice::secureDns, u"设置为安全DNS(114.114.114.119,114.114.115.119)",
     u"Set to security DNS(114.114.114.119,114.114.115.119)"},
    {DnsChoice::ali, u"设置为阿里DNS(223.5.5.5,223.6.6.6)", u"Set to Ali DNS(223.5.5.5,223.6.6.6)"},
    {DnsChoice::handTyped, u"手工设置为:", u"Custom setting:"},
};

const StoredChoice* choiceOfIndex(const QString& index) {
    if (index.isEmpty())
        return &kDefaultChoice;
    for (const StoredChoice& choice : kChoices) {
        if (index == QLatin1String(choice.index))
            return &choice;
    }
    return nullptr;
}

const StoredChoice* storedChoiceOf(std::optional<DnsChoice> checked) {
    for (const StoredChoice& choice : kChoices) {
        if (checked == choice.choice)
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
        const StoredChoice* choice = choiceOfIndex(state.dns.presetIndex);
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

void AdvancedSettings::applyTexts(AdvancedSettingsView& dialog) const {
    const Localizer& localizer = context_.localizer;
    for (const auto& text : kTexts)
        dialog.showText(text.part,
                        localizer.text(QString::fromUtf16(text.simplified), QString::fromUtf16(text.english)));
    for (const auto& text : kChoiceTexts) {
        dialog.showChoiceText(text.part,
                              localizer.text(QString::fromUtf16(text.simplified), QString::fromUtf16(text.english)));
    }
}

void AdvancedSettings::showState(AdvancedSettingsView& dialog) const {
    const SessionState& state = context_.state;
    if (const StoredChoice* choice = choiceOfIndex(state.dns.presetIndex))
        dialog.checkDnsChoice(choice->choice);
    dialog.showMinimizeToTray(switchedOn(state.panel.minimizeAfterConnect));
    dialog.lockTrayChoice(state.dial.connected);
}

// The hand-typed list is taken as typed: only an empty one is refused.
bool AdvancedSettings::accept(AdvancedSettingsView& dialog) {
    const StoredChoice* choice = storedChoiceOf(dialog.checkedDnsChoice());
    const QString typedServers = dialog.handTypedServers();
    if (choice && choice->kind == DnsKind::Custom && typedServers.isEmpty()) {
        dialog.warn(
            context_.localizer.text(QStringLiteral("DNS IP不能为空"), QStringLiteral("DNS IP can not be empty")));
        return false;
    }
    if (choice) {
        if (choice->kind == DnsKind::Default)
            restoreWhileInForce();
        context_.state.dns.presetServers =
            choice->kind == DnsKind::Custom ? typedServers : QString::fromLatin1(choice->servers);
        saveDnsChoice(QLatin1String(choice->index));
    }
    saveTrayChoice(dialog.minimizeToTray());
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
