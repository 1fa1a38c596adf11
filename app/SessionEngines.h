#pragma once

#include "app/DialAdapters.h"
#include "app/NetworkAdapters.h"
#include "engine/dial/ConnectionEngine.h"
#include "engine/lines/LatencyTester.h"
#include "engine/lines/ThreadedLatencyWorkers.h"
#include "engine/network/DnsManager.h"
#include "engine/network/Ipv6Guard.h"
#include "engine/network/RouteEngine.h"
#include "engine/rotation/IpRotation.h"
#include "ui/main/NamedConnectionView.h"

#include <functional>

namespace qovane {

class HotkeyService;
class LineBrowser;
class LineBrowserView;
class ServiceClient;
struct AppConfig;

struct SessionEnginesContext {
    SessionState& state;
    const AppConfig& config;
    Scheduler& scheduler;
    const Localizer& localizer;
    const ServiceClient& client;
    ControlView& mainWindow;
    ShellView& shell;
    SessionSettings& panel;
    LineBrowser& browser;
    LineBrowserView& tree;
    HotkeyService& hotkeys;
    // The route-mode selector's entry; left empty it reads as the first.
    std::function<int()> routeTypeIndex;
};

// What the main window drives behind its controls, the same with windows and without: routes
// and DNS, the dial-up connection and its supervision, IP rotation and the batch latency test,
// over the adapters the configuration chooses. Members are declared in the order they need
// each other.
struct SessionEngines {
    explicit SessionEngines(SessionEnginesContext context);
    SessionEngines(const SessionEngines&) = delete;
    SessionEngines& operator=(const SessionEngines&) = delete;

    NetworkAdapters network;
    Ipv6Guard ipv6;
    RouteEngine routes;
    DnsManager dns;
    DialAdapters dial;
    // The main window's connection controls; the user's connect choices are read from them.
    NamedConnectionView connectionView;
    ConnectionEngine connection;
    IpRotation rotation;
    // Outlives every latency test, so an echo still under way never finds its test gone.
    ThreadedLatencyWorkers latencyWorkers;
    LatencyTester latencyTester;

    // Where recoverLeftovers runs: the lockout a run of this user left kept through the helper
    // becomes this run's, so its next connect without the lockout, or its exit, ends it. True
    // when there was one.
    bool adoptKeptLockout();
    // The lockout setting as loaded or saved: whether the helper keeps the lockout when this run
    // ends without its exit path.
    void lockoutChosen(bool keep);
    // After the exit path: the helper leaves what the exit left.
    void finishWithHelper();

private:
    void warnOfEmulatedDialling(const SessionEnginesContext& context);
};

} // namespace qovane
