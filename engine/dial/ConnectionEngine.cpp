#include "engine/dial/ConnectionEngine.h"

#include "core/i18n/Localizer.h"
#include "core/view/ControlView.h"
#include "engine/common/FlowError.h"

#include <QRandomGenerator>

namespace qovane {

ConnectionEngine::ConnectionEngine(ConnectionContext context)
    : context_(std::move(context)), preparation_({context_.state, context_.dialer, context_.dialServices,
                                                  context_.scheduler, context_.mainWindow, context_.localizer}),
      reporter_({context_.state, context_.protocol, context_.mainWindow, context_.localizer, context_.scheduler,
                 context_.dialer, context_.post, [this] {
                     disconnectClicked();
                 }}) {
    if (!context_.randomIndex)
        context_.randomIndex = [](int count) {
            return int(QRandomGenerator::global()->bounded(count));
        };
    Scheduler& scheduler = context_.scheduler;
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
    rotationTimer_ = scheduler.createTimer(0, [this] {
        if (rotationStep_ && !connecting_)
            rotationStep_();
    });
}

void ConnectionEngine::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const FlowError& error) {
        context_.mainWindow.showMessage(MessageKind::Warning, error.text);
    }
}

void ConnectionEngine::status(const QString& simplified, const QString& english) {
    context_.mainWindow.setText(QStringLiteral("statuslabel"), context_.localizer.text(simplified, english));
}

void ConnectionEngine::connectClicked() {
    guarded([this] { connectFlow(Flow::User); });
}

// Rotation moves on at its next tick or restart, so a data error ends this change quietly.
void ConnectionEngine::connectForRotation() {
    try {
        connectFlow(Flow::Rotation);
    } catch (const FlowError&) {
    }
}

void ConnectionEngine::disconnectClicked() {
    disconnect(Flow::User);
}

void ConnectionEngine::disconnectForRotation() {
    disconnect(Flow::Rotation);
}

void ConnectionEngine::pptpModeChosen() {
    context_.mainWindow.setText(
        QStringLiteral("protocollabel"),
        context_.localizer.text(QStringLiteral("模式: 模式一"), QStringLiteral("Protocol: Mode one")));
}

void ConnectionEngine::l2tpModeChosen() {
    context_.mainWindow.setText(
        QStringLiteral("protocollabel"),
        context_.localizer.text(QStringLiteral("模式: 模式二"), QStringLiteral("Protocol: Mode two")));
}

void ConnectionEngine::forceL2tpSettings() {
    preparation_.forceL2tpSettings();
}

void ConnectionEngine::shutDown() {
    shutDown_ = true;
    for (Timer* timer : {dialProgressTimer_.get(), dialDeadlineTimer_.get(), connectionNoticeTimer_.get(),
                         trafficTimer_.get(), watchdogTimer_.get(), rotationTimer_.get()})
        timer->stop();
    reporter_.shutDown();
}

void ConnectionEngine::trayExit() {
    if (context_.state.dial.connected)
        disconnectClicked();
}

void ConnectionEngine::lockConnectControls() {
    ControlView& window = context_.mainWindow;
    for (const char* name : {"IPAddrTxt", "AreaTxt2", "routetype", "sCheckBox1", "btn_conn"})
        window.setEnabled(QLatin1String(name), false);
    window.setEnabled(QStringLiteral("btn_disconn"), true);
    for (const char* name : {"rb_pptp", "rb_lp2p", "cesu", "btn_speed", "vt1", "linenametxt", "linenamesearch"})
        window.setEnabled(QLatin1String(name), false);
}

void ConnectionEngine::restoreIdleControls() {
    ControlView& window = context_.mainWindow;
    window.setEnabled(QStringLiteral("btn_speed"), true);
    window.setEnabled(QStringLiteral("vt1"), true);
    trafficTimer_->stop();
    reporter_.stop();
    context_.state.dial.connected = false;
    for (const char* name : {"IPAddrTxt", "AreaTxt2", "routetype", "sCheckBox1", "btn_conn"})
        window.setEnabled(QLatin1String(name), true);
    window.setEnabled(QStringLiteral("btn_disconn"), false);
    for (const char* name : {"rb_pptp", "rb_lp2p", "cesu", "linenametxt", "linenamesearch"})
        window.setEnabled(QLatin1String(name), true);
}

} // namespace qovane
