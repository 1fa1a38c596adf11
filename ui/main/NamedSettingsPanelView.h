#pragma once

#include "engine/settings/SettingsPanelView.h"

namespace qovane {

class ControlView;

// The settings panel's controls under their design names, in the main window's view.
class NamedSettingsPanelView : public SettingsPanelView {
public:
    explicit NamedSettingsPanelView(ControlView& mainWindow) : mainWindow_(mainWindow) {}

    bool isOn(PanelSwitch which) const override;
    void setOn(PanelSwitch which, bool on) override;
    QString text(PanelField which) const override;
    void setText(PanelField which, const QString& text) override;
    void warn(const QString& text) override;
    void showHotkeyTaken(const QString& text) override;

private:
    ControlView& mainWindow_;
};

} // namespace qovane
