#include "engine/dial/ConnectionEngine.h"

#include "core/i18n/Localizer.h"
#include "core/ports/Dialer.h"
#include "core/view/ControlView.h"
#include "engine/network/DnsManager.h"
#include "engine/network/RouteEngine.h"

namespace qovane {

void ConnectionEngine::disconnect(Flow flow) {
    ControlView& window = context_.mainWindow;
    const Localizer& localizer = context_.localizer;
    status(QStringLiteral("正在断开"), QStringLiteral("disconnecting...."));
    // Sent before the hang-up, while the connection still carries it.
    if (!context_.state.dial.statusReportOff)
        sendSessionEndReport();
    restoreIdleControls();
    window.setEnabled(QStringLiteral("com_game"), true);
    window.setEnabled(QStringLiteral("btn_zz"), true);
    window.setText(QStringLiteral("StatusBar1_0"),
                   localizer.text(QStringLiteral("连接已断开"), QStringLiteral("Disconnected")));
    status(QStringLiteral("连接已经断开"), QStringLiteral("Disconected"));
    window.setTextColor(QStringLiteral("linelabel"), TextColor::Normal);
    window.setTextColor(QStringLiteral("datalabel"), TextColor::Normal);
    dialDeadlineTimer_->stop();
    watchdogTimer_->stop();
    preparation_.removeDialEntry();
    if (flow == Flow::User)
        rotationTimer_->stop();
    context_.routes.removeSessionRoutes();
    context_.dns.restoreLocalDns();
}

// Only for a connection that is up: a dial given up before it connected was never a session.
void ConnectionEngine::sendSessionEndReport() {
    const SessionState& state = context_.state;
    Dialer& dialer = context_.dialer;
    if (dialer.connectionStatus(state.dial.handle) != DialProgress::Connected)
        return;
    const DialStatistics traffic = dialer.statistics(state.dial.handle).value_or(DialStatistics{});
    context_.post(ServiceRequest::SessionEndReport,
                  {state.dial.serverAddress, state.service.publicIp, state.dial.sessionId, state.account.userName,
                   QString::number(traffic.bytesSent), QString::number(traffic.bytesReceived),
                   QString::number(state.dial.startTime.msecsTo(context_.scheduler.now()))});
    context_.mainWindow.processPendingEvents();
}

} // namespace qovane
