#include "engine/dial/ConnectionEngine.h"

#include "core/i18n/Localizer.h"
#include "core/ports/Dialer.h"
#include "core/view/ShellView.h"
#include "engine/common/FlowError.h"
#include "engine/dial/ConnectionTexts.h"
#include "engine/network/DnsManager.h"
#include "engine/network/RouteEngine.h"

namespace qovane {
namespace {

// Codes above "unknown" (601) and up to 1000 are dial errors; others are not the dialer's.
bool isDialError(quint32 code) {
    return code > 601 && code <= 1000;
}

} // namespace

bool ConnectionEngine::recordedConnected() const {
    return context_.dialer.dialState().progress == DialProgress::Connected;
}

// What the deadline's late success shares with the progress poll.
void ConnectionEngine::showConnected() {
    ConnectionView& view = context_.view;
    context_.state.dial.connected = true;
    view.showSessionControls();
    status(QStringLiteral("连接成功"), QStringLiteral("Connected"), StatusTone::Alert);
    view.showConnectionState(context_.localizer.text(QStringLiteral("服务器连接成功"), QStringLiteral("Connected")));
    context_.dns.applySessionDns();
    trafficTimer_->start();
    reporter_.start();
}

void ConnectionEngine::completeConnection() {
    showConnected();
    // The connection outlives its entry; nothing is left in the phonebook while it is up.
    context_.dialer.deleteEntry(context_.state.dial.entryName);
    watchdogTimer_->start();
    dialDeadlineTimer_->stop();
    dialProgressTimer_->stop();
}

// Everything a session that ended without the user leaves behind goes: the controls return to
// idle, the entry and any line still on it go, the timers that watched it stop, and so do the
// route and DNS changes that belong to it (the bypass route and an engaged lockout stay).
void ConnectionEngine::endSession(ProgressPoll poll) {
    restoreIdleControls();
    preparation_.removeDialEntry();
    dialDeadlineTimer_->stop();
    if (poll == ProgressPoll::Stop)
        dialProgressTimer_->stop();
    context_.routes.removeSessionRoutes();
    context_.dns.restoreLocalDns();
}

void ConnectionEngine::pollDialProgress() {
    const DialState recorded = context_.dialer.dialState();
    if (recorded.progress == DialProgress::Connected) {
        completeConnection();
        return;
    }
    context_.view.alertStatus();
    if (!isDialError(recorded.error))
        return;
    context_.view.showStatus(dialFailureText(recorded.error, context_.localizer));
    endSession(ProgressPoll::Stop);
    restartRotation();
}

void ConnectionEngine::dialDeadlineReached() {
    SessionState& state = context_.state;
    const bool connected = context_.dialer.connectionStatus(state.dial.handle) == DialProgress::Connected;
    if (connected) {
        // The progress poll keeps running and completes the rest on its next tick.
        showConnected();
        watchdogTimer_->start();
    } else {
        state.dial.connected = false;
        status(QStringLiteral("不能连接，请更换其它线路再试"),
               QStringLiteral("Unable to connect, please replace the other line retry"), StatusTone::Alert);
        // The poll still reports a dial that fails or comes up after its deadline.
        endSession(ProgressPoll::Keep);
    }
    context_.dialer.deleteEntry(state.dial.entryName);
    // Stopped before the rotation moves on, so the next line's dial keeps its own deadline. Only
    // a given-up dial moves rotation on; a line that came up late is kept.
    dialDeadlineTimer_->stop();
    if (!connected)
        restartRotation();
}

QCoro::Task<> ConnectionEngine::restartRotation() {
    const SessionState& state = context_.state;
    if (!switchedOn(state.panel.autoChangeIp) || state.panel.autoChangeIpSeconds.isEmpty())
        co_return;
    int seconds = 0;
    try {
        seconds = state.panel.autoChangeIpSeconds.seconds();
    } catch (const FlowError& error) {
        // The timer handler that started this shows data errors; a task would swallow them.
        context_.view.showMessage(MessageKind::Warning, error.text);
        co_return;
    }
    if (seconds < 30 || !rotationTimer_->isActive())
        co_return;
    rotationTimer_->stop();
    const FlowTicket ticket = rotationFlow_.start();
    co_await context_.scheduler.pause(1000);
    if (ticket.cancelled())
        co_return;
    rotationTimer_->setInterval((seconds + 10) * 1000);
    if (rotationStep_)
        rotationStep_();
    rotationTimer_->start();
}

void ConnectionEngine::announceConnection() {
    const SessionState& state = context_.state;
    const Localizer& localizer = context_.localizer;
    const QString balloonText = localizer.text(QStringLiteral("用户名:"), QStringLiteral("UserName:")) +
                                state.account.userName + u'\n' +
                                localizer.text(state.account.infoText, state.account.infoText);
    if (!recordedConnected())
        return;
    status(QStringLiteral("连接成功"), QStringLiteral("Connected"));
    context_.view.showConnectionState(localizer.text(QStringLiteral("服务器连接成功"), QStringLiteral("Connected")));
    if (switchedOn(state.panel.minimizeAfterConnect))
        context_.shell.hideToTray();
    const QString caption = context_.view.windowCaption();
    context_.shell.setTrayHint(caption);
    context_.shell.showBalloon(caption, balloonText, 10000);
    connectionNoticeTimer_->stop();
    if (stopLatencyTest_)
        stopLatencyTest_();
}

void ConnectionEngine::refreshTraffic() {
    const SessionState& state = context_.state;
    if (!recordedConnected())
        return;
    const DialStatistics traffic = context_.dialer.statistics(state.dial.handle).value_or(DialStatistics{});
    const QString text = trafficText(traffic.bytesSent, traffic.bytesReceived,
                                     state.dial.startTime.msecsTo(context_.scheduler.now()), context_.localizer);
    context_.view.showTraffic(text);
}

void ConnectionEngine::checkConnectionAlive() {
    SessionState& state = context_.state;
    // A connect flow still waiting, or a dial still negotiating within its deadline, is not a
    // lost connection.
    if (connectFlow_.isRunning() || dialDeadlineTimer_->isActive() ||
        context_.dialer.connectionStatus(state.dial.handle) == DialProgress::Connected)
        return;
    const Localizer& localizer = context_.localizer;
    state.dial.connected = false;
    status(QStringLiteral("已断开连接"), QStringLiteral("Disconnected"), StatusTone::Alert);
    context_.shell.showBalloon(localizer.text(QStringLiteral("断开提示"), QStringLiteral("Status Info")),
                               localizer.text(QStringLiteral("已经断开连接"), QStringLiteral("vpn is disconnected")),
                               10000);
    endSession(ProgressPoll::Keep);
    // Without redial the loss is told once; the watchdog waits for the next connection.
    if (!switchedOn(state.panel.redial)) {
        watchdogTimer_->stop();
        return;
    }
    redial();
    if (redialCount_ >= redialLimit)
        watchdogTimer_->stop();
}

void ConnectionEngine::redial() {
    ++redialCount_;
    connectFlow(Starter::Redial, context_.view.connectRequest());
    if (context_.state.panel.redialSeconds.isEmpty())
        return;
    try {
        watchdogTimer_->setInterval(context_.state.panel.redialSeconds.seconds() * 1000);
    } catch (const FlowError&) {
    }
}

} // namespace qovane
