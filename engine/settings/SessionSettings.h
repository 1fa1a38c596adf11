#pragma once

#include <QString>

#include <functional>

namespace qovane {

class SettingsPanelView;
class HotkeyService;
class Localizer;
class SettingsAccessor;
class SettingsStore;
struct SessionState;
enum class PanelGroup;

struct SessionSettingsContext {
    SessionState& state;
    SettingsPanelView& panel;
    SettingsStore& settings;
    HotkeyService& hotkeys;
    const Localizer& localizer;
    // Told the lockout switch each time it is loaded or saved; none tells nobody.
    std::function<void(bool)> lockoutChosen = {};
};

// The main window's session settings panel (automatic IP change, IP-change hotkey, cache
// cleaning, automatic redial, local network lockout) and the mirrors in the shared state
// through which the rest of the program reads it. Each group of controls is stored and
// mirrored on its own: a group whose settings cannot be read or written ends there, leaving
// its mirrors as they were, and the next group still runs.
class SessionSettings {
public:
    // The hotkey always lives under this one id, so registering another key replaces the
    // previous one and a release needs no memory of which key was held.
    static constexpr int kHotkeyId = 0xA1;

    explicit SessionSettings(SessionSettingsContext context) : context_(context) {}

    // Once at start-up: the DNS preset, then the panel. A missing value keeps the control's
    // design state; a switched-on hotkey is registered.
    void loadSettings();

    // The six rules in order, whether or not their feature is on; the first failure is shown
    // as a warning and answers false.
    bool checkSettings();

    // Nothing is written unless checkSettings passes.
    void saveSettings();

private:
    void loadDnsPreset(SettingsAccessor& accessor);

    // The mirrors of one group from its controls, the same after loading and after saving.
    void mirror(PanelGroup group, const QString& loadedText);
    void applyHotkey();

    // Runs one group against the user's settings key; a settings failure ends only that group.
    void guarded(const std::function<void(SettingsAccessor&)>& group);

    SessionSettingsContext context_;
};

} // namespace qovane
