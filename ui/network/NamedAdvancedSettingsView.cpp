/*
 * Turns the advanced settings engine's DNS choices, text parts and tray option into the dialog's
 * control names, and forwards each call to a ControlView. checkedDnsChoice reads the radio buttons
 * back in kChoices order. The other methods each read or write single controls.
 */
#include "ui/network/NamedAdvancedSettingsView.h"

#include "core/view/ControlView.h"

namespace qovane {
namespace {

const QString kCustomDnsEdit = QStringLiteral("dnsiptxt");
const QString kTrayGroup = QStringLiteral("sGroupBox4");
const QString kTrayCheckBox = QStringLiteral("taskmincheck");

// In the order of DnsChoice.
const DnsChoice kChoices[] = {DnsChoice::adapterDefault, DnsChoice::google,    DnsChoice::ali,
                              DnsChoice::openDns,        DnsChoice::secureDns, DnsChoice::handTyped};

// Button names follow the design, not the enum order, so ali maps to sRadioButton7. The handTyped
// case breaks to the final return, so every path, and any value outside the enum, gives
// sRadioButton6.
QString buttonOf(DnsChoice choice) {
    switch (choice) {
    case DnsChoice::adapterDefault:
        return QStringLiteral("sRadioButton2");
    case DnsChoice::google:
        return QStringLiteral("sRadioButton3");
    case DnsChoice::ali:
        return QStringLiteral("sRadioButton7");
    case DnsChoice::openDns:
        return QStringLiteral("sRadioButton4");
    case DnsChoice::secureDns:
        return QStringLiteral("sRadioButton5");
    case DnsChoice::handTyped:
        break;
    }
    return QStringLiteral("sRadioButton6");
}

// The caption is the dialog's own text, which has no control name.
QString controlOf(AdvancedSettingsText part) {
    switch (part) {
    case AdvancedSettingsText::caption:
        return {};
    case AdvancedSettingsText::okButton:
        return QStringLiteral("sButton1");
    case AdvancedSettingsText::cancelButton:
        return QStringLiteral("sButton2");
    case AdvancedSettingsText::otherGroup:
        return kTrayGroup;
    case AdvancedSettingsText::trayChoice:
        return kTrayCheckBox;
    case AdvancedSettingsText::dnsGroup:
        break;
    }
    return QStringLiteral("sGroupBox5");
}

} // namespace

void NamedAdvancedSettingsView::showText(AdvancedSettingsText part, const QString& text) {
    dialog_.setText(controlOf(part), text);
}

void NamedAdvancedSettingsView::showChoiceText(DnsChoice choice, const QString& text) {
    dialog_.setText(buttonOf(choice), text);
}

void NamedAdvancedSettingsView::checkDnsChoice(DnsChoice choice) {
    dialog_.setChecked(buttonOf(choice), true);
}

std::optional<DnsChoice> NamedAdvancedSettingsView::checkedDnsChoice() const {
    // Scans in kChoices order and returns the first checked button. With none checked, the result
    // is empty.
    for (const DnsChoice choice : kChoices) {
        if (dialog_.isChecked(buttonOf(choice)))
            return choice;
    }
    return std::nullopt;
}

QString NamedAdvancedSettingsView::handTypedServers() const {
    return dialog_.text(kCustomDnsEdit);
}

void NamedAdvancedSettingsView::showMinimizeToTray(bool minimize) {
    dialog_.setChecked(kTrayCheckBox, minimize);
}

bool NamedAdvancedSettingsView::minimizeToTray() const {
    return dialog_.isChecked(kTrayCheckBox);
}

void NamedAdvancedSettingsView::lockTrayChoice(bool locked) {
    // Disables both the group and its check box when locked, and enables both when not.
    dialog_.setEnabled(kTrayGroup, !locked);
    dialog_.setEnabled(kTrayCheckBox, !locked);
}

void NamedAdvancedSettingsView::warn(const QString& text) {
    dialog_.showMessage(MessageKind::Warning, text);
}

} // namespace qovane
