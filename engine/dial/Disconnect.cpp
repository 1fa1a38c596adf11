#include "engine/dial/ConnectionEngine.h"

#include "core/i18n/Localizer.h"
#include "core/ports/Dialer.h"
#include "engine/network/DnsManager.h"
#include "engine/network/RouteEngine.h"

#include <QCoroTask>

namespace qovane {

void ConnectionEngine::disconnect(Flow flow) {
    ConnectionView& view = context_.view;
    const Localizer& localizer = context_.localizer;
    status(QStringLiteral("正在断开"), QStringLiteral("disconnecting...."));
    // Sent before the hang-up, while the connection still carries it.
    if (!context_.state.dial.statusReportOff)
        sendSessionEndReport();
    restoreIdleControls();
    view.releaseSessionControls();
    view.showConnectionState(localizer.text(QStringLiteral("连接已断开"), QStringLiteral("Disconnected")));
    status(QStringLiteral("连接已经断开"), QStringLiteral("Disconected"));
    view.calmSessionLabels();
    dialDeadlineTimer_->stop();
    watchdogTimer_->stop();
    preparation_.removeDialEntry();
    if (flow == Flow::User)
        rotationTimer_->stop();
    context_.routes.removeSessionRoutes();
    context_.dns.restoreLocalDns();
}

// Only for a connection that is up: a dial given up before it connected was never a session.
// The exit closes the window right after the tray's disconnect, so the report is waited for here
// until the exit paths can wait for the disconnect themselves.
void ConnectionEngine::sendSessionEndReport() {
    const SessionState& state = context_.state;
    Dialer& dialer = context_.dialer;
    if (dialer.connectionStatus(state.dial.handle) != DialProgress::Connected)
        return;
    const DialStatistics traffic = dialer.statistics(state.dial.handle).value_or(DialStatistics{});
    QCoro::waitFor(
        context_.post(ServiceRequest::SessionEndReport,
                      {state.dial.serverAddress, state.service.publicIp, state.dial.sessionId, state.account.userName,
                       QString::number(traffic.bytesSent), QString::number(traffic.bytesReceived),
                       QString::number(state.dial.startTime.msecsTo(context_.scheduler.now()))}));
}

void ConnectionEngine::endSessionByService(const QString& verdict) {
    disconnectClicked();
    status(QStringLiteral("已经断开"), QStringLiteral("Disconnected"));
    context_.view.showMessage(MessageKind::Notice, verdict);
}

} // namespace qovane
