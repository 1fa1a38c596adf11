#pragma once

#include <functional>
#include <memory>

namespace qovane {

class DnsManager;
class LineBrowser;
class LineChoiceView;
class Localizer;
class RouteEngine;
class Scheduler;
class SessionSettings;
class ShellView;
class Timer;
struct AppConfig;
struct SessionState;

struct StartupContext {
    SessionState& state;
    const AppConfig& config;
    LineChoiceView& choice;
    ShellView& shell;
    const Localizer& localizer;
    Scheduler& scheduler;
    LineBrowser& browser;
    SessionSettings& panel;
    RouteEngine& routes;
    DnsManager& dns;
    // The route-mode selector's entry.
    std::function<int()> routeTypeIndex;
};

// The one-shot start-up work of the main window, run about a second after the window was first
// shown, so the window is painted before the slower steps. Each step is guarded on its own: a
// failing step is skipped and the next one runs.
class StartupSequence {
public:
    explicit StartupSequence(StartupContext context);
    ~StartupSequence();

    // The window was shown: the sequence becomes due (it runs only once per process).
    void windowShown();

    // Runs once the sequence has run, for whatever follows it (headless runs end there).
    std::function<void()> finished;

private:
    void runStartup();
    void restoreLineSelection();
    void makeCheckSeeds();
    void showLineLabel();
    void readLocalDns();
    void showPages();

    StartupContext context_;
    std::unique_ptr<Timer> startupTimer_;
};

} // namespace qovane
