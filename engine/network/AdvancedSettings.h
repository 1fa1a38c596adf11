#pragma once

#include <QString>

#include <functional>
#include <utility>

namespace qovane {

class AdvancedSettingsView;
class Localizer;
class SettingsStore;
struct SessionState;

struct AdvancedSettingsContext {
    SessionState& state;
    SettingsStore& settings;
    const Localizer& localizer;
    // Puts the adapter's own DNS servers back while the running session's servers are in force.
    std::function<void()> restoreLocalDns;
};

// The advanced settings: which DNS servers the next sessions use and whether the main window
// goes to the tray once connected. The shared state mirrors what is stored, for the readers
// elsewhere.
class AdvancedSettings {
public:
    // The edit's design text, which every opening shows instead of a stored hand-typed list.
    static constexpr const char16_t* customDnsDesignText = u"202.96.128.86,202.96.134.33";

    explicit AdvancedSettings(AdvancedSettingsContext context) : context_(std::move(context)) {}

    // Reads the stored choices into the mirrors. The DNS choice and the tray choice are two
    // groups: a settings failure ends its group, leaving that group's remaining mirrors as they were.
    void load();

    // Caption, group titles, buttons and choices in the current language; hints stay as designed.
    void applyTexts(AdvancedSettingsView& dialog) const;

    // Checks the choices the mirrors hold. While connected the tray choice is locked, so it
    // cannot change during a session.
    void showState(AdvancedSettingsView& dialog) const;

    // The OK button: false (with a warning) only for an empty hand-typed list, and then nothing
    // changes. Otherwise stores and mirrors the choices, restoring the adapter's own DNS at once
    // when the default is chosen while the session's servers are in force.
    bool accept(AdvancedSettingsView& dialog);

private:
    void restoreWhileInForce();
    void saveDnsChoice(const QString& index);
    void saveTrayChoice(bool minimize);

    AdvancedSettingsContext context_;
};

} // namespace qovane
