/*
 * Builds the connection engine around one shared context. The dial preparation and the session
 * reporter get the parts of the state and services they use. The scheduler's timers drive dial
 * progress, the dial deadline, notices, traffic, the watchdog and IP rotation. User actions cancel
 * pending flows before they connect or disconnect, while rotation actions leave the rotation flow
 * running. shutDown stops flows and timers so that nothing acts afterwards.
 */
#include "engine/dial/ConnectionEngine.h"

#include "core/i18n/Localizer.h"
#include "engine/common/FlowError.h"

#include <QRandomGenerator>

namespace qovane {

// The initializers read context_ after it was moved in, so they depend on context_ being declared
// before preparation_ and reporter_.
ConnectionEngine::ConnectionEngine(ConnectionContext context)
    : context_(std::move(context)), preparation_({context_.state.dial, context_.dialer, context_.dialServices,
                                                  context_.scheduler, context_.view, context_.localizer}),
      reporter_({context_.state.account, context_.state.service, context_.state.dial, context_.protocol,
                 context_.localizer, context_.scheduler, context_.dialer, context_.post,
                 [this](const QString& verdict) {
                     // When the service ends the session, the reporter's verdict is routed back
                     // through this engine.
                     endSessionByService(verdict);
                 }}) {
    if (!context_.randomIndex)
        context_.randomIndex = [](int count) {
            return int(QRandomGenerator::global()->bounded(count));
        };
    Scheduler& scheduler = context_.scheduler;
    // Only the dial progress and deadline handlers run through guarded, which shows their
    // FlowErrors as warnings. The notice and traffic handlers are called bare.
    dialProgressTimer_ = scheduler.createTimer(dialProgressPollMs, [this] { guarded([this] { pollDialProgress(); }); });
    dialDeadlineTimer_ = scheduler.createTimer(dialDeadlineMs, [this] { guarded([this] { dialDeadlineReached(); }); });
    connectionNoticeTimer_ = scheduler.createTimer(connectionNoticePollMs, [this] { announceConnection(); });
    trafficTimer_ = scheduler.createTimer(trafficRefreshMs, [this] { refreshTraffic(); });
    watchdogTimer_ = scheduler.createTimer(watchdogMs, [this] {
        // A lost connection must never take the watchdog down with an error box per tick.
        try {
            checkConnectionAlive();
        } catch (const FlowError&) {
        }
    });
    // armRotation sets this timer's interval. A tick is skipped while a connect flow still runs,
    // so the rotation never overtakes a dial in progress.
    rotationTimer_ = scheduler.createTimer(0, [this] {
        if (rotationStep_ && !connectFlow_.isRunning())
            rotationStep_();
    });
}

void ConnectionEngine::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const FlowError& error) {
        context_.view.showMessage(MessageKind::Warning, error.text);
    }
}

void ConnectionEngine::status(const QString& simplified, const QString& english, StatusTone tone) {
    context_.view.showStatus(context_.localizer.text(simplified, english), tone);
}

void ConnectionEngine::connectClicked(const ConnectRequest& request) {
    // A user connect first stops a rotation still running. The connect slot itself is cancelled by
    // connectFlow's start.
    rotationFlow_.cancel();
    connectFlow(Starter::User, request);
}

// Rotation moves on at its next tick or restart, so a data error ends this change quietly.
void ConnectionEngine::connectForRotation(const ConnectRequest& request) {
    connectFlow(Starter::Rotation, request);
}

QCoro::Task<> ConnectionEngine::disconnectClicked() {
    // Both slots are cancelled before the disconnect, so no waiting flow resumes against a session
    // being hung up.
    connectFlow_.cancel();
    rotationFlow_.cancel();
    return disconnect(Flow::User);
}

QCoro::Task<> ConnectionEngine::disconnectForRotation() {
    return disconnect(Flow::Rotation);
}

void ConnectionEngine::pptpModeChosen() {
    context_.view.showMode(
        context_.localizer.text(QStringLiteral("模式: 模式一"), QStringLiteral("Protocol: Mode one")));
}

void ConnectionEngine::l2tpModeChosen() {
    context_.view.showMode(
        context_.localizer.text(QStringLiteral("模式: 模式二"), QStringLiteral("Protocol: Mode two")));
}

void ConnectionEngine::forceL2tpSettings() {
    preparation_.forceL2tpSettings();
}

void ConnectionEngine::shutDown() {
    // This flag makes every later connectFlow call return at once. The timers are then stopped so
    // that none fires afterwards.
    shutDown_ = true;
    connectFlow_.cancel();
    rotationFlow_.cancel();
    preparation_.cancel();
    for (Timer* timer : {dialProgressTimer_.get(), dialDeadlineTimer_.get(), connectionNoticeTimer_.get(),
                         trafficTimer_.get(), watchdogTimer_.get(), rotationTimer_.get()})
        timer->stop();
    reporter_.shutDown();
}

QCoro::Task<> ConnectionEngine::trayExit() {
    // Only a connected session is disconnected, and the exit waits until that disconnect has
    // finished.
    if (context_.state.dial.connected) {
        QCoro::Task<> disconnecting = disconnectClicked();
        co_await disconnecting;
    }
}

void ConnectionEngine::restoreIdleControls() {
    context_.view.unlockConnectControls();
    trafficTimer_->stop();
    reporter_.stop();
    context_.state.dial.connected = false;
}

} // namespace qovane
