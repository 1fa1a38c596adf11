#include "engine/supervise/OnlineStatusReporter.h"

#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/ports/Dialer.h"
#include "engine/common/FlowError.h"
#include "engine/common/SessionState.h"

namespace qovane {

OnlineStatusReporter::OnlineStatusReporter(OnlineStatusContext context) : context_(std::move(context)) {
    Scheduler& scheduler = context_.scheduler;
    firstReportTimer_ = scheduler.createTimer(firstReportMs, [this] { sendFirstReport(); });
    secondReportTimer_ = scheduler.createTimer(secondReportMs, [this] { sendSecondReport(); });
    // The real interval is set from the service's announcement each time the timer starts.
    periodicReportTimer_ = scheduler.createTimer(218000, [this] { reportOnlineStatus(); });
}

void OnlineStatusReporter::start() {
    if (context_.dial.statusReportOff) {
        periodicReportTimer_->stop();
        return;
    }
    periodicReportTimer_->setInterval(wholeNumber(context_.service.statusReportIntervalMs));
    firstReportTimer_->start();
    periodicReportTimer_->start();
}

void OnlineStatusReporter::stop() {
    periodicReportTimer_->stop();
}

void OnlineStatusReporter::shutDown() {
    for (Timer* timer : {firstReportTimer_.get(), secondReportTimer_.get(), periodicReportTimer_.get()})
        timer->stop();
}

void OnlineStatusReporter::sendFirstReport() {
    if (!reportOnlineStatus())
        return;
    firstReportTimer_->stop();
    secondReportTimer_->start();
}

void OnlineStatusReporter::sendSecondReport() {
    if (reportOnlineStatus())
        secondReportTimer_->stop();
}

bool OnlineStatusReporter::reportOnlineStatus() {
    const DialSession& dial = context_.dial;
    Dialer& dialer = context_.dialer;
    if (dialer.connectionStatus(dial.handle) != DialProgress::Connected)
        return true;

    const DialStatistics traffic = dialer.statistics(dial.handle).value_or(DialStatistics{});
    const qint64 onlineMs = dial.startTime.msecsTo(context_.scheduler.now());
    const QString answer =
        context_.post(ServiceRequest::OnlineStatusReport,
                      {dial.serverAddress, context_.service.publicIp, dialer.clientAddress(dial.handle), dial.sessionId,
                       context_.account.userName, QString::number(traffic.bytesSent),
                       QString::number(traffic.bytesReceived), QString::number(onlineMs)});
    context_.processPendingEvents();
    if (answer.isEmpty())
        return false;

    const Localizer& localizer = context_.localizer;
    const ProtocolConstants& protocol = context_.protocol;
    if (answer == protocol.limitToken) {
        context_.endSession(
            localizer.text(QStringLiteral("您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开"),
                           QStringLiteral("Your account has been beyond the online computer connection "
                                          "number, please check the previous connection is disconnected")));
    } else if (answer == protocol.expiryToken) {
        context_.endSession(localizer.text(QStringLiteral("您的帐户已经已过期，请充值后再试"),
                                           QStringLiteral("This account has expired, please recharge in time to use"),
                                           QStringLiteral("您的帐户已过期，请充值后再试")));
    } else if (answer == protocol.usedupToken) {
        context_.endSession(
            localizer.text(QStringLiteral("您的帐户使用时间已用过，请充值后再试"),
                           QStringLiteral("This account use time have used, please recharge in time to use"),
                           QStringLiteral("您的帐户使用时间已用完，请充值后再试")));
    }
    return true;
}

} // namespace qovane
