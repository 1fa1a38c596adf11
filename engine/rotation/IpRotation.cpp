/*
 * Moves the connection to the next line of the tree, either when the connection engine's rotation
 * timer ticks or on demand from the hotkey. Both paths take a FlowTicket from the engine, hang up
 * with disconnectForRotation, pick the row after the rotation node, pause redialPauseMs and dial,
 * checking the ticket after each wait so a cancelled flow stops there. The on-demand path is gated
 * by coolDownTimer_: its first tick starts a further pause on coolDownTail_, and only after that
 * pause is the timer stopped, so the timer reads active for both spans.
 */
#include "engine/rotation/IpRotation.h"

#include "core/i18n/Localizer.h"
#include "core/ports/BrowserCleaner.h"
#include "engine/common/SessionState.h"
#include "engine/dial/ConnectionEngine.h"
#include "engine/dial/ConnectionView.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineBrowserView.h"

#include <algorithm>

namespace qovane {

IpRotation::IpRotation(IpRotationContext context) : context_(context) {
    // The tick does not stop the timer itself; finishCoolDown does, after its pause.
    coolDownTimer_ = context_.scheduler.createTimer(coolDownTickMs, [this] { finishCoolDown(); });
    context_.connection.setRotationStep([this] { changeLineOnSchedule(); });
}

IpRotation::~IpRotation() {
    // The callback captures this, so it is cleared before the object goes, and a waiting flow is
    // cancelled after it.
    context_.connection.setRotationStep({});
    context_.connection.cancelRotationFlow();
}

void IpRotation::announceChange() {
    context_.view.showStatus(context_.localizer.text(QStringLiteral("正在准备连接下一条线路"),
                                                     QStringLiteral("ready to connect next line...")),
                             StatusTone::Alert);
}

bool IpRotation::cleanBrowsers() {
    if (!switchedOn(context_.state.panel.cleanBrowserCache))
        return true;
    context_.view.showStatus(context_.localizer.text(QStringLiteral("正在清理缓存和cookies"),
                                                     QStringLiteral("cleaning IE cache and cookies")),
                             StatusTone::Alert);
    // The cache is cleared only if the cookies were; either failure returns false.
    return context_.browserCleaner.clearCookies() && context_.browserCleaner.clearCache();
}

void IpRotation::changeLineOnSchedule() {
    // The ticket is taken at the tick, before the switch is checked, so an engine cancellation
    // reaches the change from here on.
    changeOnSchedule(context_.connection.startRotationFlow());
}

QCoro::Task<> IpRotation::changeOnSchedule(FlowTicket ticket) {
    if (!switchedOn(context_.state.panel.autoChangeIp))
        co_return;
    announceChange();
    QCoro::Task<> disconnecting = context_.connection.disconnectForRotation();
    co_await disconnecting;
    // The hang-up has already happened, so a cancelled ticket or a failed cleaning leaves the line
    // disconnected.
    if (ticket.cancelled() || !cleanBrowsers())
        co_return;
    chooseNextLine();
    QCoro::Task<> dialling = dialChosenLine(ticket);
    co_await dialling;
}

void IpRotation::changeLineNow() {
    // During the cool-down the timer is not restarted, so repeated presses do not stretch it.
    if (coolDownTimer_->isActive()) {
        context_.view.showMessage(
            MessageKind::Warning,
            context_.localizer.text(QStringLiteral("你更换IP太频繁了，别累坏了，请稍等一下即可"),
                                    QStringLiteral("You replace the IP too much, do not tired, please wait a moment")));
        return;
    }
    SessionState& state = context_.state;
    // With the hotkey switch off nothing changes, yet the cool-down still starts below.
    if (switchedOn(state.panel.hotkey)) {
        announceChange();
        // Here cleaning comes before the hang-up, so a failure keeps the connection up and starts
        // no cool-down.
        if (!cleanBrowsers())
            return;
        context_.view.focusLineTree();
        // The focused row becomes the rotation node, so the next line follows what the user has in
        // view.
        state.lines.rotationNode = state.lines.selectedNode = context_.tree.focusedRow();
        changeNow(context_.connection.startRotationFlow());
    }
    coolDownTimer_->start();
}

QCoro::Task<> IpRotation::changeNow(FlowTicket ticket) {
    QCoro::Task<> disconnecting = context_.connection.disconnectForRotation();
    co_await disconnecting;
    if (ticket.cancelled())
        co_return;
    chooseNextLine();
    QCoro::Task<> dialling = dialChosenLine(ticket);
    co_await dialling;
}

QCoro::Task<> IpRotation::finishCoolDown() {
    // The 12 s pause ends before the 15 s interval could tick again, so only one tick reaches here
    // per cool-down.
    const FlowTicket ticket = coolDownTail_.start();
    co_await context_.scheduler.pause(coolDownTailMs);
    if (!ticket.cancelled())
        coolDownTimer_->stop();
}

void IpRotation::chooseNextLine() {
    const std::vector<LineRow>& rows = context_.browser.rows();
    // A single line is dialled again; an empty tree has nothing to choose.
    if (rows.size() < 2)
        return;
    SessionState& state = context_.state;
    const auto current = std::find_if(rows.begin(), rows.end(),
                                      [&state](const LineRow& row) { return row.id == state.lines.rotationNode; });
    // With rows A, B, C and the rotation node at C, or at an id no row has, the next line is A.
    const LineRow& next =
        current == rows.end() || std::next(current) == rows.end() ? rows.front() : *std::next(current);
    // Focus, both state nodes and the view's selection move together to the chosen row.
    context_.tree.focusRow(next.id);
    state.lines.rotationNode = state.lines.selectedNode = next.id;
    context_.view.selectLine(next.record.name);
}

QCoro::Task<> IpRotation::dialChosenLine(FlowTicket ticket) {
    // A cancel can arrive during the pause, so the ticket is read after it; the request is taken
    // from the view only then.
    co_await context_.scheduler.pause(redialPauseMs);
    if (!ticket.cancelled())
        context_.connection.connectForRotation(context_.view.connectRequest());
}

} // namespace qovane
