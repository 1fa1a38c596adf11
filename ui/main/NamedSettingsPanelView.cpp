/*
 * Maps the settings panel's switches and fields to the control names that
 * MainWindowSettingsPanel.cpp gives them. Each read or write is then forwarded to the main
 * window's ControlView.
 */
#include "ui/main/NamedSettingsPanelView.h"

#include "core/view/ControlView.h"

namespace qovane {
namespace {

QString controlOf(PanelSwitch which) {
    switch (which) {
    case PanelSwitch::autoChangeIp:
        return QStringLiteral("aclcheck");
    case PanelSwitch::hotkey:
        return QStringLiteral("shortcutkeycheck");
    case PanelSwitch::cleanBrowserCache:
        return QStringLiteral("acldelcheck");
    case PanelSwitch::redial:
        return QStringLiteral("redialcheck");
    // The last case breaks to the return after the switch, so the function returns on every path,
    // and a value outside the enum also lands on stoplocalcheck.
    case PanelSwitch::lockout:
        break;
    }
    return QStringLiteral("stoplocalcheck");
}

QString controlOf(PanelField which) {
    switch (which) {
    case PanelField::autoChangeIpSeconds:
        return QStringLiteral("acltime");
    case PanelField::hotkeyName:
        return QStringLiteral("shortcutname");
    case PanelField::redialSeconds:
        break;
    }
    return QStringLiteral("redialtime");
}

} // namespace

bool NamedSettingsPanelView::isOn(PanelSwitch which) const {
    return mainWindow_.isChecked(controlOf(which));
}

void NamedSettingsPanelView::setOn(PanelSwitch which, bool on) {
    mainWindow_.setChecked(controlOf(which), on);
}

QString NamedSettingsPanelView::text(PanelField which) const {
    return mainWindow_.text(controlOf(which));
}

void NamedSettingsPanelView::setText(PanelField which, const QString& text) {
    mainWindow_.setText(controlOf(which), text);
}

void NamedSettingsPanelView::warn(const QString& text) {
    mainWindow_.showMessage(MessageKind::Warning, text);
}

// In the status line, in red, so the user can choose another key rather than wait for presses
// that never arrive.
void NamedSettingsPanelView::showHotkeyTaken(const QString& text) {
    // Red is set before the text and is not reset here, so the label stays red until something
    // else recolours it; NamedConnectionView writes its status to the same label.
    mainWindow_.setTextColor(QStringLiteral("statuslabel"), TextColor::Red);
    mainWindow_.setText(QStringLiteral("statuslabel"), text);
}

} // namespace qovane
