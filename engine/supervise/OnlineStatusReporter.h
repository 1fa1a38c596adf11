#pragma once

#include "core/ports/Scheduler.h"
#include "engine/common/FlowSlot.h"
#include "engine/common/ServicePoster.h"

#include <functional>
#include <memory>

namespace qovane {

class Dialer;
class Localizer;
struct ProtocolConstants;
struct DialSession;
struct ServiceAnnouncement;
struct SignedInAccount;

struct OnlineStatusContext {
    const SignedInAccount& account;
    const ServiceAnnouncement& service;
    const DialSession& dial;
    const ProtocolConstants& protocol;
    const Localizer& localizer;
    Scheduler& scheduler;
    Dialer& dialer;
    ServicePoster post;
    // Ends the session as the user's disconnect does and tells the user the service's verdict.
    std::function<void(const QString& verdict)> endSession;
};

// What the service's answer to an online report says. Only an answer that is exactly one of the
// configured tokens ends the session; everything else, an error page included, lets it go on.
enum class StatusVerdict { Continue, OverLimit, Expired, UsedUp };
StatusVerdict statusVerdictOf(const QString& answer, const ProtocolConstants& protocol);

// Tells the service about a session it tracks: once 4 s after the session came up, once 16 s
// later, then at the interval the service announced at sign-in (never more often than the floor). The service may
// answer that the account is over its online limit, expired or used up, which ends the session.
class OnlineStatusReporter {
public:
    static constexpr int firstReportMs = 4000;
    static constexpr int secondReportMs = 16000;
    // An announced interval below this would have every client flood the service with reports.
    static constexpr int periodicReportFloorMs = 10000;

    explicit OnlineStatusReporter(OnlineStatusContext context);

    // When the session comes up. Nothing runs for sessions with statusReportOff; a report
    // interval that is not a whole number throws FlowError before any report starts.
    void start();
    // Stops the periodic report, and a report under way is forgotten; the first two stop
    // themselves once they find no connection.
    void stop();
    // Stops all three, at exit.
    void shutDown();

    bool periodicActive() const { return periodicReportTimer_->isActive(); }

private:
    // A tick that comes while the previous report still waits for its answer sends nothing.
    QCoro::Task<> sendFirstReport();
    QCoro::Task<> sendSecondReport();
    QCoro::Task<> sendPeriodicReport();
    // One report and its verdict; false when the request got no answer.
    QCoro::Task<bool> reportOnlineStatus(FlowTicket ticket);
    void endOnVerdict(const QString& answer);

    OnlineStatusContext context_;
    std::unique_ptr<Timer> firstReportTimer_;
    std::unique_ptr<Timer> secondReportTimer_;
    std::unique_ptr<Timer> periodicReportTimer_;
    FlowSlot reportFlow_;
};

} // namespace qovane
