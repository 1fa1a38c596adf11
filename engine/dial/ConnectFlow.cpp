/*
 * Runs a connect started by the user or by the rotation. It checks and saves the settings panel,
 * may clear browser data, resolves the chosen line to a host and credential mark, prepares L2TP
 * when needed, obtains dial credentials from the account or the service, then starts the dial and
 * its timers. After every wait a ticket check ends a flow that a newer connect or a disconnect
 * cancelled, without touching state. Unusable data ends the flow as a FlowError, which is shown
 * only when the user started it.
 */
#include "engine/dial/ConnectionEngine.h"

#include "core/i18n/Localizer.h"
#include "core/ports/BrowserCleaner.h"
#include "core/ports/Dialer.h"
#include "engine/common/FlowError.h"
#include "engine/dial/ConnectionTexts.h"
#include "engine/dial/LineAuthorization.h"
#include "engine/dial/SessionIdentifiers.h"
#include "engine/lines/LineCatalog.h"
#include "engine/lines/LineRecord.h"
#include "engine/network/RouteEngine.h"
#include "engine/settings/SessionSettings.h"
#include "protocol/AccountDigests.h"

#include <QRandomGenerator>

namespace qovane {
namespace {

// The dial-up error for an entry that cannot be found, when its credentials cannot be read.
constexpr quint32 entryNotFound = 623;

// Realm marks that dial the account's own credentials through another authentication realm.
bool isRealmMark(const QString& marknum) {
    // Only a single character from 3 to 7 counts, so "37" and the empty text are no realm marks.
    return marknum.size() == 1 && marknum.at(0) >= u'3' && marknum.at(0) <= u'7';
}

} // namespace

// A FlowError ends the flow. Its text is shown only for a user-started flow that was not cancelled
// meanwhile, because a cancelled flow's message would describe a stale attempt.
QCoro::Task<> ConnectionEngine::connectFlow(Starter starter, ConnectRequest request) {
    // A disconnect still sending its report hangs up when the answer is in: a dial started
    // meanwhile would be the one hung up.
    if (shutDown_ || disconnecting_)
        co_return;
    // Starting cancels any earlier connect flow still waiting, so only the newest one continues
    // past its next wait.
    const FlowTicket ticket = connectFlow_.start();
    const Flow flow = starter == Starter::Rotation ? Flow::Rotation : Flow::User;
    try {
        co_await runConnectFlow(ticket, flow, request);
    } catch (const FlowError& error) {
        if (!ticket.cancelled() && starter == Starter::User)
            context_.view.showMessage(MessageKind::Warning, error.text);
    }
}

QCoro::Task<> ConnectionEngine::runConnectFlow(FlowTicket ticket, Flow flow, ConnectRequest request) {
    SessionState& state = context_.state;
    ConnectionView& view = context_.view;
    if (!context_.panel.checkSettings())
        co_return;
    context_.panel.saveSettings();
    // Only user-started connects clean browser data. The || means a failed cookie clearing skips
    // the cache step, and either failure ends the flow before the line is read.
    if (flow == Flow::User && switchedOn(state.panel.cleanBrowserCache)) {
        status(QStringLiteral("正在清理缓存和cookies"), QStringLiteral("cleaning IE cache and cookies"),
               StatusTone::Alert);
        if (!context_.browserCleaner.clearCookies() || !context_.browserCleaner.clearCache())
            co_return;
    }
    // Both the user's row and the rotation's starting row follow the focused tree row, or no row
    // when no focus callback is set.
    state.lines.rotationNode = state.lines.selectedNode =
        context_.focusedLineNode ? context_.focusedLineNode() : noLineNode;
    // A blank line name sends focus back to the line box instead of dialling.
    if (request.lineName.trimmed().isEmpty()) {
        view.focusLineBox();
        co_return;
    }
    view.lockConnectControls();
    // Marks the session unconnected and removes any earlier dial entry before the new line is
    // resolved.
    state.dial.connected = false;
    preparation_.removeDialEntry();

    DialTarget target;
    if (!resolveLine(request, target))
        co_return;
    // A status that is no whole number throws FlowError. Only 1 to 3 keep their meaning, so a
    // status of 5 becomes code 0.
    const int lineStatus = wholeNumber(target.l2tpstatus);
    const int protocolCode = lineStatus >= 1 && lineStatus <= 3 ? lineStatus : 0;
    context_.routes.preparePreDialRoutes(target.host);

    const Localizer& localizer = context_.localizer;
    view.showConnectionState(localizer.text(QStringLiteral("正在建立连接"), QStringLiteral("Connecting....")));
    status(QStringLiteral("正在建立连接"), QStringLiteral("Connecting..."));
    view.showDialledLine(localizer.text(QStringLiteral("连接线路："), QStringLiteral("Line:")) + request.lineName);

    // Code 1 follows the radio buttons, 2 forces PPTP, 3 forces L2TP; an unknown code dials L2TP
    // without preparing for it.
    if ((request.mode == DialProtocol::L2tp && protocolCode == 1) || protocolCode == 3) {
        // The L2TP preparation can outlast a cancel, so the ticket is checked before its result is
        // used.
        const bool prepared = co_await preparation_.prepareL2tp();
        if (ticket.cancelled())
            co_return;
        if (!prepared) {
            view.showMessage(
                MessageKind::Notice,
                localizer.text(QStringLiteral("系统出错，不支持L2TP，将以模式一连接"),
                               QStringLiteral("System error, does not support L2TP, will be linked with Mode 1")));
            // The user disconnect also cancels this flow's slot, so the notice is the last thing
            // this attempt shows.
            disconnectClicked();
            co_return;
        }
    }
    // Example: radio PPTP with code 1 dials PPTP, radio L2TP with code 2 still dials PPTP, and
    // radio PPTP with code 3 dials L2TP.
    const DialProtocol protocol = (request.mode == DialProtocol::Pptp && protocolCode == 1) || protocolCode == 2
                                      ? DialProtocol::Pptp
                                      : DialProtocol::L2tp;
    // The check code is derived from the two seeds kept from sign-in. It is sent only when the
    // service is asked for credentials.
    const QString checkCode = makeCheckCode({state.account.checkSeedA, state.account.checkSeedB}, context_.protocol);
    // The server address and the mark must be stored before obtainCredentials, which reads both
    // from the session.
    state.dial.serverAddress = target.host;
    state.dial.credentialsSource = target.marknum;
    const bool authorized = co_await obtainCredentials(ticket, checkCode);
    if (ticket.cancelled() || !authorized)
        co_return;
    // The entry name and the session id both come from the scheduler's clock. The id also mixes in
    // random digits from 0 to 9.
    state.dial.entryName = dialEntryNameAt(context_.scheduler.now());
    state.dial.sessionId =
        sessionUniqueIdAt(context_.scheduler.now(), [] { return int(QRandomGenerator::global()->bounded(10)); });
    if (!startDial(protocol, request.strongEncryption && protocol == DialProtocol::Pptp))
        co_return;
    // Only a user dial arms the rotation timer; a dial made by the rotation leaves it as it is.
    if (flow == Flow::User)
        armRotation();
}

// The current line's host, marknum and mode code; a group line dials one of its members.
bool ConnectionEngine::resolveLine(const ConnectRequest& request, DialTarget& target) {
    const SessionState& state = context_.state;
    // With no catalogue loaded the value is the empty text, which goes to buildLineRecord like any
    // other. An empty result ends the connect with a notice asking for a restart.
    const QString value =
        state.lines.catalog ? state.lines.catalog->lineValue(request.region, request.lineName) : QString();
    const std::optional<LineRecord> line = buildLineRecord(request.lineName, value, context_.protocol.scramble);
    if (!line) {
        context_.view.showMessage(
            MessageKind::Notice,
            context_.localizer.text(QStringLiteral("发生错误，请关闭程序再重新运行"),
                                    QStringLiteral("Error occurred, please close the program to run")));
        return false;
    }
    // Mode 2 with a modekey marks a group line, and one member is picked through randomIndex. Any
    // other mode, or mode 2 without a key, dials the line's own ip. A mode that is no whole number
    // throws FlowError.
    if (wholeNumber(line->mode) != 2 || line->modekey.isEmpty())
        target = {line->ip, line->marknum, line->l2tpstatus};
    else
        target = pickGroupMember(*state.lines.catalog, line->modekey, context_.protocol.scramble, context_.randomIndex);
    return true;
}

// Mark 1 dials with the account itself, marks 3 to 7 with the account in a realm; every other
// line asks the service, which may issue credentials of its own (and then tracks the session).
QCoro::Task<bool> ConnectionEngine::obtainCredentials(FlowTicket ticket, QString checkCode) {
    SessionState& state = context_.state;
    // Mark "1" dials as the account itself. A realm mark such as "4" puts the fixed prefix, then
    // "4", a backslash and the account name in front. Both paths turn status reports off and skip
    // the service.
    if (state.dial.credentialsSource == QLatin1String("1") || isRealmMark(state.dial.credentialsSource)) {
        state.dial.userName =
            state.dial.credentialsSource == QLatin1String("1")
                ? state.account.userName
                : QStringLiteral("rarorarur0") + state.dial.credentialsSource + u'\\' + state.account.userName;
        state.dial.password = state.account.password;
        state.dial.statusReportOff = true;
        co_return true;
    }
    // The service receives the server address, the account name, the account password and the
    // check code, in this order.
    const QList<QString> values = {state.dial.serverAddress, state.account.userName, state.account.password, checkCode};
    const QString answer = co_await context_.post(ServiceRequest::LineAuthorization, values);
    if (ticket.cancelled())
        co_return false;
    // An empty answer means no answer, whether refused, timed out or an HTTP error. The session is
    // disconnected and the status line asks the user to retry.
    if (answer.isEmpty()) {
        disconnectClicked();
        status(QStringLiteral("服务器繁忙或此时网络质量差，请更换线路或稍后再试"),
               QStringLiteral("network quality is poor, please try connecting again or try again later"));
        co_return false;
    }
    const DialCredentials credentials =
        readAuthorizationAnswer(answer, state.account.userName, state.account.password, context_.protocol);
    state.dial.userName = credentials.user;
    state.dial.password = credentials.password;
    state.dial.statusReportOff = credentials.statusReportOff;
    // An answer that yields no user name counts as a refused authorization, even though an answer
    // arrived.
    if (state.dial.userName.isEmpty()) {
        context_.view.showMessage(
            MessageKind::Notice,
            context_.localizer.text(QStringLiteral("无法向服务器查询线路信息，请重新尝试连接或稍后再试."),
                                    QStringLiteral("Unable to query the server line information, please try "
                                                   "connecting again or try again later.")));
        disconnectClicked();
        co_return false;
    }
    co_return true;
}

// Strong encryption is a PPTP setting; the caller never asks it for L2TP.
bool ConnectionEngine::startDial(DialProtocol protocol, bool strongEncryption) {
    SessionState& state = context_.state;
    ConnectionView& view = context_.view;
    // A nonzero result from writing the entry ends the dial with the dial advice notice and a
    // disconnect.
    if (preparation_.writeDialEntry(protocol, strongEncryption, state.languageMode) != 0) {
        view.showMessage(MessageKind::Notice, dialAdviceText(context_.localizer));
        disconnectClicked();
        return false;
    }

    Dialer& dialer = context_.dialer;
    state.dial.handle = 0;
    // The error starts as entry-not-found, so an entry whose credentials cannot be read fails like
    // a missing entry and nothing is dialled.
    quint32 error = entryNotFound;
    if (const auto credentials = dialer.credentials(state.dial.entryName)) {
        const DialStart start = dialer.dial(state.dial.entryName, credentials->first, credentials->second);
        error = start.error;
        state.dial.handle = start.handle;
    }
    // A dial error shows its code and the dialer's text, returns the controls to idle and removes
    // the entry. No disconnect runs on this path.
    if (error != 0) {
        view.showStatus(context_.localizer.text(QStringLiteral("错误代码"), QStringLiteral("Error cole:")) +
                        QString::number(error) + u'-' + dialer.errorText(error));
        restoreIdleControls();
        preparation_.removeDialEntry();
        return false;
    }

    // From here the timers' handlers take over: dial progress polling, the connection notice, the
    // traffic refresh and the dial deadline.
    dialProgressTimer_->start();
    connectionNoticeTimer_->start();
    trafficTimer_->start();
    dialDeadlineTimer_->start();
    view.clearTraffic();
    state.dial.startTime = context_.scheduler.now();
    return true;
}

void ConnectionEngine::armRotation() {
    const SessionState& state = context_.state;
    // Rotation needs the switch on and an interval typed. A typed interval that is no whole number
    // throws FlowError from seconds().
    if (!switchedOn(state.panel.autoChangeIp) || state.panel.autoChangeIpSeconds.isEmpty())
        return;
    const int seconds = state.panel.autoChangeIpSeconds.seconds();
    // Intervals under 30 s never arm the timer. From 30 s on, ten seconds are added, so 60 typed
    // gives a 70000 ms interval.
    if (seconds <= 29)
        return;
    rotationTimer_->setInterval((seconds + 10) * 1000);
    rotationTimer_->start();
}

} // namespace qovane
