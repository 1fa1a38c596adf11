/*
 * Declares the view the advanced settings engine uses to reach the dialog's controls by name
 * through a ControlView.
 */
#pragma once

#include "engine/network/AdvancedSettingsView.h"

namespace qovane {

class ControlView;

// The advanced settings dialog's controls under their design names.
class NamedAdvancedSettingsView : public AdvancedSettingsView {
public:
    // Holds only the reference, so the control view must outlive this object.
    explicit NamedAdvancedSettingsView(ControlView& dialog) : dialog_(dialog) {}

    void showText(AdvancedSettingsText part, const QString& text) override;
    void showChoiceText(DnsChoice choice, const QString& text) override;
    void checkDnsChoice(DnsChoice choice) override;
    std::optional<DnsChoice> checkedDnsChoice() const override;
    QString handTypedServers() const override;
    void showMinimizeToTray(bool minimize) override;
    bool minimizeToTray() const override;
    void lockTrayChoice(bool locked) override;
    void warn(const QString& text) override;

private:
    ControlView& dialog_;
};

} // namespace qovane
