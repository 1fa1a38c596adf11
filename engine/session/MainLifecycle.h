#pragma once

#include <QString>

namespace qovane {

class CatalogRefresh;
class ConnectionEngine;
class ControlView;
class DnsManager;
class HotkeyService;
class LineChoiceView;
class Localizer;
class NetworkJournal;
class RouteEngine;
class SessionSettings;
class SettingsStore;
class ShellView;
class SingleLatencyTest;
class StartupSequence;
struct SessionState;

struct LifecycleContext {
    SessionState& state;
    ControlView& mainWindow;
    LineChoiceView& choice;
    ShellView& shell;
    const Localizer& localizer;
    SettingsStore& settings;
    SessionSettings& panel;
    HotkeyService& hotkeys;
    RouteEngine& routes;
    DnsManager& dns;
    // Emptied once the exit has given everything back; none when nothing is recorded.
    NetworkJournal* journal = nullptr;
    // Hangs up what is still connected at exit; none before the main window has one.
    ConnectionEngine* connection = nullptr;
    // Flows still waiting at exit, cancelled so none of them touches the closing window.
    StartupSequence* startup = nullptr;
    CatalogRefresh* refresh = nullptr;
    SingleLatencyTest* singleTest = nullptr;
};

// How the main window ends: the close request that may refuse, and the exit path that gives
// back what the session took.
class MainLifecycle {
public:
    explicit MainLifecycle(LifecycleContext context) : context_(context) {}

    // The user asked to close the window: false keeps the window open. While connected the user is asked first; a
    // "No" hides the window to the tray and keeps the connection. Invalid session settings
    // refuse the close with their message.
    bool closeRequest();

    // After an accepted close: remembers the selection, gives back what the session
    // changed, hangs up, removes the tray icon. Each step is guarded on its own.
    void exitPath();

    // The About box (tray "关于" and the menu item).
    void about();

    // Tells the user, in one line, that the network left changed by an unfinished run was
    // given back at start.
    void reportRecoveredNetwork();
    // Tells the user, in one line, that the lockout an unfinished run kept still holds, and
    // what ends it.
    void reportKeptLockout();

private:
    void cancelFlows();
    void saveLineSelection();
    void removeLeftoverScripts();

    LifecycleContext context_;
};

} // namespace qovane
