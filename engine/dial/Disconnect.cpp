/*
 * Tears a session down: disconnect first reports the session's end to the service while the link
 * still carries it, then restores the idle controls and labels, stops the dial deadline and
 * watchdog timers, removes the dial entry and the session routes and restores the local DNS.
 * endSessionByService runs the same teardown through disconnectClicked and only then shows the
 * service's verdict. Each coroutine copies the alive_ ticket before it awaits and returns at once
 * if that ticket was cancelled meanwhile.
 */
#include "engine/dial/ConnectionEngine.h"

#include "core/i18n/Localizer.h"
#include "core/ports/Dialer.h"
#include "engine/network/DnsManager.h"
#include "engine/network/RouteEngine.h"

#include <QCoroTask>

namespace qovane {

QCoro::Task<> ConnectionEngine::disconnect(Flow flow) {
    // A second disconnect that comes while the first still waits for its report returns at once,
    // so the teardown runs only once.
    if (disconnecting_)
        co_return;
    disconnecting_ = true;
    const FlowTicket alive = alive_;
    status(QStringLiteral("正在断开"), QStringLiteral("disconnecting...."));
    // Sent before the hang-up, while the connection still carries it.
    if (!context_.state.dial.statusReportOff) {
        QCoro::Task<> reporting = sendSessionEndReport();
        co_await reporting;
        if (alive.cancelled())
            co_return;
    }
    disconnecting_ = false;
    ConnectionView& view = context_.view;
    const Localizer& localizer = context_.localizer;
    restoreIdleControls();
    view.releaseSessionControls();
    view.showConnectionState(localizer.text(QStringLiteral("连接已断开"), QStringLiteral("Disconnected")));
    status(QStringLiteral("连接已经断开"), QStringLiteral("Disconected"));
    view.calmSessionLabels();
    dialDeadlineTimer_->stop();
    watchdogTimer_->stop();
    preparation_.removeDialEntry();
    // Only a user disconnect stops line rotation; any other flow leaves the rotation timer
    // running.
    if (flow == Flow::User)
        rotationTimer_->stop();
    context_.routes.removeSessionRoutes();
    context_.dns.restoreLocalDns();
}

// Only for a connection that is up: a dial given up before it connected was never a session.
QCoro::Task<> ConnectionEngine::sendSessionEndReport() {
    const SessionState& state = context_.state;
    Dialer& dialer = context_.dialer;
    // The dialer must still see the handle connected, or no report is sent.
    if (dialer.connectionStatus(state.dial.handle) != DialProgress::Connected)
        co_return;
    // Missing statistics are reported as a default DialStatistics.
    const DialStatistics traffic = dialer.statistics(state.dial.handle).value_or(DialStatistics{});
    // The last field is the session length in milliseconds: a session started 90 s before now
    // sends "90000".
    QCoro::Task<QString> posting =
        context_.post(ServiceRequest::SessionEndReport,
                      {state.dial.serverAddress, state.service.publicIp, state.dial.sessionId, state.account.userName,
                       QString::number(traffic.bytesSent), QString::number(traffic.bytesReceived),
                       QString::number(state.dial.startTime.msecsTo(context_.scheduler.now()))});
    co_await posting;
}

QCoro::Task<> ConnectionEngine::endSessionByService(QString verdict) {
    const FlowTicket alive = alive_;
    QCoro::Task<> disconnecting = disconnectClicked();
    co_await disconnecting;
    if (alive.cancelled())
        co_return;
    // The verdict follows the completed teardown, so the message never shows over a connection
    // that is still up.
    status(QStringLiteral("已经断开"), QStringLiteral("Disconnected"));
    context_.view.showMessage(MessageKind::Notice, verdict);
}

} // namespace qovane
