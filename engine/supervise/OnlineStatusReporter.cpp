/*
 * Sends online-status reports for a connected dial session on three timers and ends the session
 * when an answer is one of the protocol's tokens. start arms the first and periodic timers, and an
 * answered first report stops itself and starts the second, which repeats until answered. All
 * three share one FlowSlot, so only one report is awaited at a time. stop and shutDown cancel it,
 * so a late answer changes no timer and ends no session.
 */
#include "engine/supervise/OnlineStatusReporter.h"

#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/ports/Dialer.h"
#include "engine/common/FlowError.h"
#include "engine/common/SessionState.h"

#include <algorithm>

namespace qovane {

// Exact comparisons in this order; an empty or unexpected answer is Continue.
StatusVerdict statusVerdictOf(const QString& answer, const ProtocolConstants& protocol) {
    if (answer == protocol.limitToken)
        return StatusVerdict::OverLimit;
    if (answer == protocol.expiryToken)
        return StatusVerdict::Expired;
    if (answer == protocol.usedupToken)
        return StatusVerdict::UsedUp;
    return StatusVerdict::Continue;
}

OnlineStatusReporter::OnlineStatusReporter(OnlineStatusContext context) : context_(std::move(context)) {
    Scheduler& scheduler = context_.scheduler;
    firstReportTimer_ = scheduler.createTimer(firstReportMs, [this] { sendFirstReport(); });
    secondReportTimer_ = scheduler.createTimer(secondReportMs, [this] { sendSecondReport(); });
    // The real interval is set from the service's announcement each time the timer starts.
    periodicReportTimer_ = scheduler.createTimer(218000, [this] { sendPeriodicReport(); });
}

void OnlineStatusReporter::start() {
    // A session with reports off starts neither timer and also halts a periodic timer still
    // running.
    if (context_.dial.statusReportOff) {
        periodicReportTimer_->stop();
        return;
    }
    // For example, an announced 5000 runs every 10000 ms and an announced 300000 every 300000 ms.
    periodicReportTimer_->setInterval(
        std::max(periodicReportFloorMs, wholeNumber(context_.service.statusReportIntervalMs)));
    firstReportTimer_->start();
    periodicReportTimer_->start();
}

void OnlineStatusReporter::stop() {
    periodicReportTimer_->stop();
    reportFlow_.cancel();
}

void OnlineStatusReporter::shutDown() {
    for (Timer* timer : {firstReportTimer_.get(), secondReportTimer_.get(), periodicReportTimer_.get()})
        timer->stop();
    reportFlow_.cancel();
}

QCoro::Task<> OnlineStatusReporter::sendFirstReport() {
    if (reportFlow_.isRunning())
        co_return;
    const FlowTicket ticket = reportFlow_.start();
    const bool answered = co_await reportOnlineStatus(ticket);
    // Only an answered, uncancelled report moves on; otherwise the first timer keeps firing and
    // retries.
    if (ticket.cancelled() || !answered)
        co_return;
    firstReportTimer_->stop();
    secondReportTimer_->start();
}

QCoro::Task<> OnlineStatusReporter::sendSecondReport() {
    if (reportFlow_.isRunning())
        co_return;
    const FlowTicket ticket = reportFlow_.start();
    const bool answered = co_await reportOnlineStatus(ticket);
    // Unanswered or cancelled, the second timer keeps firing and the report is sent again on its
    // next tick.
    if (!ticket.cancelled() && answered)
        secondReportTimer_->stop();
}

QCoro::Task<> OnlineStatusReporter::sendPeriodicReport() {
    if (reportFlow_.isRunning())
        co_return;
    // The periodic report ignores whether it was answered; its timer runs until stop or shutDown.
    co_await reportOnlineStatus(reportFlow_.start());
}

QCoro::Task<bool> OnlineStatusReporter::reportOnlineStatus(FlowTicket ticket) {
    const DialSession& dial = context_.dial;
    Dialer& dialer = context_.dialer;
    // No connection counts as answered, so the first and second timers stop instead of retrying a
    // session that is gone.
    if (dialer.connectionStatus(dial.handle) != DialProgress::Connected)
        co_return true;

    // Missing statistics are reported as zero bytes.
    const DialStatistics traffic = dialer.statistics(dial.handle).value_or(DialStatistics{});
    const qint64 onlineMs = dial.startTime.msecsTo(context_.scheduler.now());
    // The service receives the values in this order; the online time is in milliseconds since the
    // dial session started.
    const QList<QString> values = {dial.serverAddress,
                                   context_.service.publicIp,
                                   dialer.clientAddress(dial.handle),
                                   dial.sessionId,
                                   context_.account.userName,
                                   QString::number(traffic.bytesSent),
                                   QString::number(traffic.bytesReceived),
                                   QString::number(onlineMs)};
    const QString answer = co_await context_.post(ServiceRequest::OnlineStatusReport, values);
    if (ticket.cancelled())
        co_return false;
    // An empty answer counts as no answer, and no verdict is taken from it.
    if (answer.isEmpty())
        co_return false;
    endOnVerdict(answer);
    co_return true;
}

void OnlineStatusReporter::endOnVerdict(const QString& answer) {
    const Localizer& localizer = context_.localizer;
    // Any verdict other than Continue calls endSession once with its localized text.
    switch (statusVerdictOf(answer, context_.protocol)) {
    case StatusVerdict::Continue:
        return;
    case StatusVerdict::OverLimit:
        context_.endSession(
            localizer.text(QStringLiteral("您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开"),
                           QStringLiteral("Your account has been beyond the online computer connection "
                                          "number, please check the previous connection is disconnected")));
        return;
    case StatusVerdict::Expired:
        context_.endSession(localizer.text(QStringLiteral("您的帐户已经已过期，请充值后再试"),
                                           QStringLiteral("This account has expired, please recharge in time to use"),
                                           QStringLiteral("您的帐户已过期，请充值后再试")));
        return;
    case StatusVerdict::UsedUp:
        context_.endSession(
            localizer.text(QStringLiteral("您的帐户使用时间已用过，请充值后再试"),
                           QStringLiteral("This account use time have used, please recharge in time to use"),
                           QStringLiteral("您的帐户使用时间已用完，请充值后再试")));
        return;
    }
}

} // namespace qovane
