#pragma once

#include "core/ports/Scheduler.h"
#include "engine/common/FlowSlot.h"
#include "engine/common/ServicePoster.h"
#include "engine/common/SessionState.h"
#include "engine/dial/ConnectionView.h"
#include "engine/dial/DialPreparation.h"
#include "engine/dial/GroupLines.h"
#include "engine/supervise/OnlineStatusReporter.h"

#include <functional>
#include <memory>

namespace qovane {

class BrowserCleaner;
class DialServices;
class Dialer;
class DnsManager;
class Localizer;
class RouteEngine;
class SessionSettings;
class ShellView;
struct ProtocolConstants;

struct ConnectionContext {
    SessionState& state;
    const ProtocolConstants& protocol;
    ConnectionView& view;
    ShellView& shell;
    const Localizer& localizer;
    Scheduler& scheduler;
    Dialer& dialer;
    DialServices& dialServices;
    BrowserCleaner& browserCleaner;
    SessionSettings& panel;
    RouteEngine& routes;
    DnsManager& dns;
    ServicePoster post;
    // The row of the line tree that has the focus, noLineNode when none.
    std::function<LineNodeRef()> focusedLineNode;
    // A uniformly chosen number from 0 to count - 1; the process's generator when left empty.
    std::function<int(int count)> randomIndex;
};

// From the chosen line to a dial under way, the timers that watch the dial and the connection,
// and the ways a session ends. Runs on the interface thread; the dialer records progress from
// its own threads and the timers read that record.
class ConnectionEngine {
public:
    // How often a dial under way is checked, and how long it may take before it is given up.
    static constexpr int dialProgressPollMs = 1000;
    static constexpr int dialDeadlineMs = 14000;
    // How often the engine looks for the connection to announce it (tray, balloon) once.
    static constexpr int connectionNoticePollMs = 1000;
    // How often sent/received bytes and the online time are shown.
    static constexpr int trafficRefreshMs = 4000;
    // How often a connection that is up is checked for being lost (and redialled).
    static constexpr int watchdogMs = 20000;
    // The watchdog stops itself after this many automatic redials of the process.
    static constexpr int redialLimit = 1000;

    explicit ConnectionEngine(ConnectionContext context);
    ConnectionEngine(const ConnectionEngine&) = delete;
    ConnectionEngine& operator=(const ConnectionEngine&) = delete;

    // The user's connect (button, tray, tree menu, Enter). Errors are shown in an error box. A
    // connect or rotation change still waiting goes no further.
    void connectClicked(const ConnectRequest& request);
    // IP rotation's connect: no cache cleaning, the rotation timer left alone, data errors not
    // shown. A connect still waiting goes no further.
    void connectForRotation(const ConnectRequest& request);
    // Also stops a connect or rotation change still waiting: nothing is dialled after it. The
    // session end report is waited for before the hang-up; the task ends once all is given back.
    // A connect asked for meanwhile is ignored, and so is a second disconnect.
    QCoro::Task<> disconnectClicked();
    // IP rotation's disconnect: the rotation timer keeps running.
    QCoro::Task<> disconnectForRotation();
    // The protocol radio buttons: the protocol line names the chosen mode.
    void pptpModeChosen();
    void l2tpModeChosen();
    // The hidden menu command that restarts the dial-up services on demand.
    void forceL2tpSettings();
    // The tray's exit: a connected session is ended, with its report; the caller closes the
    // window once the task ends.
    QCoro::Task<> trayExit();
    // The exit path's share: hangs up what is still up and removes the entry, without a report.
    void removeDialEntry() { preparation_.removeDialEntry(); }
    // At the start of the exit: stops every timer, and a connect flow still inside one of its
    // waits goes no further, so nothing is dialled after the exit has given everything back.
    void shutDown();

    // Automatic IP change owns what the rotation timer does; the connect flow arms it, a
    // failed dial restarts it and the user's disconnect stops it.
    Timer& rotationTimer() { return *rotationTimer_; }
    void setRotationStep(std::function<void()> step) { rotationStep_ = std::move(step); }
    // A rotation change runs under this ticket, so the user's disconnect, a newer change and the
    // exit stop it while it waits.
    FlowTicket startRotationFlow() { return rotationFlow_.start(); }
    void cancelRotationFlow() { rotationFlow_.cancel(); }
    bool isConnecting() const { return connectFlow_.isRunning(); }
    // Stops a running batch latency test; called once a connection is up.
    void setLatencyTestStop(std::function<void()> stop) { stopLatencyTest_ = std::move(stop); }

    int redialCount() const { return redialCount_; }
    const OnlineStatusReporter& reporter() const { return reporter_; }
    bool isPollingDialProgress() const { return dialProgressTimer_->isActive(); }
    bool isWatchdogActive() const { return watchdogTimer_->isActive(); }
    int watchdogInterval() const { return watchdogTimer_->interval(); }
    bool isDeadlineActive() const { return dialDeadlineTimer_->isActive(); }

private:
    enum class Flow { User, Rotation };
    // Who started a connect: the user's errors are shown, the automatic ones end quietly.
    enum class Starter { User, Redial, Rotation };

    // Connect flow.
    QCoro::Task<> connectFlow(Starter starter, ConnectRequest request);
    QCoro::Task<> runConnectFlow(FlowTicket ticket, Flow flow, ConnectRequest request);
    bool resolveLine(const ConnectRequest& request, DialTarget& target);
    QCoro::Task<bool> obtainCredentials(FlowTicket ticket, QString checkCode);
    bool startDial(DialProtocol protocol, bool strongEncryption);
    void armRotation();
    void restoreIdleControls();

    // Monitor: one handler per timer.
    void pollDialProgress();
    void dialDeadlineReached();
    void announceConnection();
    void refreshTraffic();
    // The redial watchdog's tick.
    void checkConnectionAlive();
    void completeConnection();
    void showConnected();
    // Whether a session's end stops the dial progress poll too.
    enum class ProgressPoll { Stop, Keep };
    void endSession(ProgressPoll poll);
    QCoro::Task<> restartRotation();
    void redial();
    // The service's verdict on a tracked session (over its limit, expired, used up) ends it.
    QCoro::Task<> endSessionByService(QString verdict);
    bool recordedConnected() const;

    // Disconnect.
    QCoro::Task<> disconnect(Flow flow);
    QCoro::Task<> sendSessionEndReport();

    // Runs a handler; a FlowError ends it with an error box, as data errors do everywhere.
    void guarded(const std::function<void()>& handler);
    void status(const QString& simplified, const QString& english, StatusTone tone = StatusTone::AsBefore);

    ConnectionContext context_;
    DialPreparation preparation_;
    OnlineStatusReporter reporter_;
    std::unique_ptr<Timer> dialProgressTimer_;
    std::unique_ptr<Timer> dialDeadlineTimer_;
    std::unique_ptr<Timer> connectionNoticeTimer_;
    std::unique_ptr<Timer> trafficTimer_;
    std::unique_ptr<Timer> watchdogTimer_;
    std::unique_ptr<Timer> rotationTimer_;
    std::function<void()> rotationStep_;
    std::function<void()> stopLatencyTest_;
    int redialCount_ = 0;
    // A connect flow is under way while its ticket lives: neither the watchdog nor the rotation
    // timer starts another flow or ends the session inside it.
    FlowSlot connectFlow_;
    FlowSlot rotationFlow_;
    // Cancelled only when the engine goes away, so a disconnect waiting for its report knows
    // whether there is still an engine to finish with.
    FlowSlot lifetime_;
    const FlowTicket alive_ = lifetime_.start();
    bool disconnecting_ = false;
    bool shutDown_ = false;
};

} // namespace qovane
