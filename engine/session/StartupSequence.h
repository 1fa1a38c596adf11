#pragma once

#include "engine/common/FlowSlot.h"

#include <QCoroTask>

#include <functional>

namespace qovane {

class DnsManager;
class LineBrowser;
class LineChoiceView;
class Localizer;
class RouteEngine;
class Scheduler;
class SessionSettings;
class ShellView;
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
    static constexpr int delayMs = 1000;

    explicit StartupSequence(StartupContext context);

    // The window was shown: the sequence becomes due (it runs only once per process). The task
    // ends once the sequence has run - at once when it was due or done before - for whatever
    // follows it (headless runs go on from there).
    QCoro::Task<> windowShown();
    // The window is closing: a sequence still due never runs.
    void cancel() { flow_.cancel(); }

private:
    void restoreLineSelection();
    void makeCheckSeeds();
    void showLineLabel();
    void readLocalDns();
    void showPages();

    StartupContext context_;
    FlowSlot flow_;
};

} // namespace qovane
