#include "engine/dial/ConnectionEngine.h"

#include "core/i18n/Localizer.h"
#include "core/ports/Dialer.h"
#include "core/view/ControlView.h"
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
void ConnectionEngine::markConnectedShown() {
    SessionState& state = context_.state;
    ControlView& window = context_.mainWindow;
    state.dial.connected = true;
    window.setEnabled(QStringLiteral("com_game"), false);
    window.setTextColor(QStringLiteral("statuslabel"), TextColor::Red);
    status(QStringLiteral("连接成功"), QStringLiteral("Connected"));
    window.setText(QStringLiteral("StatusBar1_0"),
                   context_.localizer.text(QStringLiteral("服务器连接成功"), QStringLiteral("Connected")));
    context_.dns.applySessionDns();
    window.setEnabled(QStringLiteral("btn_speed"), false);
    window.setEnabled(QStringLiteral("vt1"), false);
    rast12_->start();
    window.setEnabled(QStringLiteral("btn_disconn"), true);
    reporter_.start();
}

void ConnectionEngine::markConnected() {
    markConnectedShown();
    // The connection outlives its entry; nothing is left in the phonebook while it is up.
    context_.dialer.deleteEntry(context_.state.dial.entryName);
    autodialstatus_->start();
    dialupcheck_->stop();
    dialupstatus_->stop();
}

// The route and DNS changes that belong to a session go with it; the bypass route and an
// engaged lockout stay.
void ConnectionEngine::endFailedSession() {
    context_.routes.removeSessionRoutes();
    context_.dns.restoreLocalDns();
}

void ConnectionEngine::dialupstatusTimer() {
    const DialState recorded = context_.dialer.dialState();
    if (recorded.progress == DialProgress::Connected) {
        markConnected();
        return;
    }
    context_.mainWindow.setTextColor(QStringLiteral("statuslabel"), TextColor::Red);
    if (!isDialError(recorded.error))
        return;
    context_.mainWindow.setText(QStringLiteral("statuslabel"), dialFailureText(recorded.error, context_.localizer));
    restoreIdleControls();
    preparation_.removeDialEntry();
    rast12_->stop();
    reporter_.stop();
    dialupcheck_->stop();
    dialupstatus_->stop();
    endFailedSession();
    rotationRestart();
}

void ConnectionEngine::dialupcheckTimer() {
    SessionState& state = context_.state;
    const bool connected = context_.dialer.connectionStatus(state.dial.handle) == DialProgress::Connected;
    if (connected) {
        // The progress poll keeps running and completes the rest on its next tick.
        markConnectedShown();
        autodialstatus_->start();
    } else {
        state.dial.connected = false;
        context_.mainWindow.setTextColor(QStringLiteral("statuslabel"), TextColor::Red);
        status(QStringLiteral("不能连接，请更换其它线路再试"),
               QStringLiteral("Unable to connect, please replace the other line retry"));
        restoreIdleControls();
        preparation_.removeDialEntry();
        rast12_->stop();
        reporter_.stop();
        endFailedSession();
    }
    context_.dialer.deleteEntry(state.dial.entryName);
    // Stopped before the rotation moves on, so the next line's dial keeps its own deadline. Only
    // a given-up dial moves rotation on; a line that came up late is kept.
    dialupcheck_->stop();
    if (!connected)
        rotationRestart();
}

void ConnectionEngine::rotationRestart() {
    const SessionState& state = context_.state;
    if (!switchedOn(state.panel.autoChangeIp) || state.panel.autoChangeIpSeconds.isEmpty())
        return;
    const int seconds = state.panel.autoChangeIpSeconds.seconds();
    if (seconds < 30 || !autochangeline_->isActive())
        return;
    autochangeline_->stop();
    context_.scheduler.pauseWithMessages(1000);
    autochangeline_->setInterval((seconds + 10) * 1000);
    if (rotationStep_)
        rotationStep_();
    autochangeline_->start();
}

void ConnectionEngine::timer2Timer() {
    const SessionState& state = context_.state;
    const Localizer& localizer = context_.localizer;
    const QString balloonText = localizer.text(QStringLiteral("用户名:"), QStringLiteral("UserName:")) +
                                state.account.userName + u'\n' +
                                localizer.text(state.account.infoText, state.account.infoText);
    if (!recordedConnected())
        return;
    ControlView& window = context_.mainWindow;
    status(QStringLiteral("连接成功"), QStringLiteral("Connected"));
    window.setText(QStringLiteral("StatusBar1_0"),
                   localizer.text(QStringLiteral("服务器连接成功"), QStringLiteral("Connected")));
    if (switchedOn(state.panel.minimizeAfterConnect))
        context_.shell.hideToTray();
    const QString caption = window.text(QString());
    context_.shell.setTrayHint(caption);
    context_.shell.showBalloon(caption, balloonText, 10000);
    timer2_->stop();
    if (stopLatencyTest_)
        stopLatencyTest_();
}

void ConnectionEngine::rast12Timer() {
    const SessionState& state = context_.state;
    if (!recordedConnected())
        return;
    const DialStatistics traffic = context_.dialer.statistics(state.dial.handle).value_or(DialStatistics{});
    const QString text = trafficText(traffic.bytesSent, traffic.bytesReceived,
                                     state.dial.startTime.msecsTo(context_.scheduler.now()), context_.localizer);
    ControlView& window = context_.mainWindow;
    window.setText(QStringLiteral("StatusBar1_1"), text);
    window.setText(QStringLiteral("datalabel"), text);
    for (const char* label : {"datalabel", "statuslabel", "linelabel"})
        window.setTextColor(QLatin1String(label), TextColor::Red);
}

void ConnectionEngine::autodialstatusTimer() {
    SessionState& state = context_.state;
    // A connect flow waiting inside this tick's own redial is not a lost connection.
    if (connecting_ || context_.dialer.connectionStatus(state.dial.handle) == DialProgress::Connected)
        return;
    const Localizer& localizer = context_.localizer;
    state.dial.connected = false;
    context_.mainWindow.setTextColor(QStringLiteral("statuslabel"), TextColor::Red);
    status(QStringLiteral("已断开连接"), QStringLiteral("Disconnected"));
    context_.shell.showBalloon(localizer.text(QStringLiteral("断开提示"), QStringLiteral("Status Info")),
                               localizer.text(QStringLiteral("已经断开连接"), QStringLiteral("vpn is disconnected")),
                               10000);
    restoreIdleControls();
    preparation_.removeDialEntry();
    rast12_->stop();
    reporter_.stop();
    dialupcheck_->stop();
    endFailedSession();
    if (switchedOn(state.panel.redial))
        redial();
    if (redialCount_ >= redialLimit)
        autodialstatus_->stop();
}

void ConnectionEngine::redial() {
    try {
        connectFlow(Flow::User);
        ++redialCount_;
    } catch (const FlowError&) {
    }
    if (context_.state.panel.redialSeconds.isEmpty())
        return;
    try {
        autodialstatus_->setInterval(context_.state.panel.redialSeconds.seconds() * 1000);
    } catch (const FlowError&) {
    }
}

} // namespace qovane
