#pragma once

#include "core/ports/Scheduler.h"
#include "engine/common/ServicePoster.h"

#include <functional>
#include <memory>

namespace qovane {

class ControlView;
class Dialer;
class Localizer;
struct ProtocolConstants;
struct SessionState;

struct OnlineStatusContext {
    SessionState& state;
    const ProtocolConstants& protocol;
    ControlView& mainWindow;
    const Localizer& localizer;
    Scheduler& scheduler;
    Dialer& dialer;
    ServicePoster post;
    // The user's disconnect, which a verdict of the service runs.
    std::function<void()> userDisconnect;
};

// Tells the service about a session it tracks: once 4 s after the session came up, once 16 s
// later, then at the interval the service announced at sign-in. The service may answer that the
// account is over its online limit, expired or used up, which ends the session.
class OnlineStatusReporter {
public:
    static constexpr int firstReportMs = 4000;
    static constexpr int secondReportMs = 16000;

    explicit OnlineStatusReporter(OnlineStatusContext context);

    // When the session comes up. Nothing runs for sessions with statusReportOff; a report
    // interval that is not a whole number throws FlowError before any report starts.
    void start();
    // Stops the periodic report; the first two stop themselves once they find no connection.
    void stop();
    // Stops all three, at exit.
    void shutDown();

    bool periodicActive() const { return periodicReportTimer_->isActive(); }

    // One report and its verdict; false when the request got no answer.
    bool reportOnlineStatus();

private:
    void sendFirstReport();
    void sendSecondReport();
    void endSession(const QString& message);

    OnlineStatusContext context_;
    std::unique_ptr<Timer> firstReportTimer_;
    std::unique_ptr<Timer> secondReportTimer_;
    std::unique_ptr<Timer> periodicReportTimer_;
};

} // namespace qovane
