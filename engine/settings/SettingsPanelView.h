#pragma once

#include <QString>

namespace qovane {

// The switches of the session settings panel.
enum class PanelSwitch { autoChangeIp, hotkey, cleanBrowserCache, redial, lockout };
// Its texts: the two intervals in seconds, as typed, and the hotkey's name.
enum class PanelField { autoChangeIpSeconds, hotkeyName, redialSeconds };

// The session settings panel of the main window as the engine sees it.
class SettingsPanelView {
public:
    virtual ~SettingsPanelView() = default;

    virtual bool isOn(PanelSwitch which) const = 0;
    virtual void setOn(PanelSwitch which, bool on) = 0;
    virtual QString text(PanelField which) const = 0;
    virtual void setText(PanelField which, const QString& text) = 0;

    // A setting the panel refuses to save.
    virtual void warn(const QString& text) = 0;
    // The chosen hotkey is held by another program.
    virtual void showHotkeyTaken(const QString& text) = 0;
};

} // namespace qovane
