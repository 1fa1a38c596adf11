/*
 * Writes the session's dial entry and its credentials, takes the entry and its line down again,
 * and gets the system ready for L2TP. removeDialEntry and hangUpAndWait block the calling thread
 * while a line closes. prepareL2tp and forceL2tpSettings can restart the dial-up services and wait
 * for it without blocking. All of them work on the context's DialSession: its server address,
 * entry name, credentials and handle.
 */
#include "engine/dial/DialPreparation.h"

#include "core/i18n/Localizer.h"
#include "core/ports/DialServices.h"
#include "core/ports/Dialer.h"
#include "core/ports/Scheduler.h"
#include "engine/common/FlowError.h"
#include "engine/common/SessionState.h"
#include "engine/dial/ConnectionView.h"

namespace qovane {
namespace {

// Goes between the numbered points of the notice and completion boxes.
const QString paragraphBreak = QStringLiteral("\r\n\r\n");

} // namespace

// Returns the first nonzero error code. If writing the entry fails, no credentials are set. A zero
// means both calls succeeded.
quint32 DialPreparation::writeDialEntry(DialProtocol protocol, bool strongEncryption, int languageMode) {
    const DialSession& dial = context_.dial;
    const DialEntry entry = buildDialEntry(dial.serverAddress, protocol, strongEncryption, languageMode);
    if (const quint32 error = context_.dialer.writeEntry(dial.entryName, entry))
        return error;
    return context_.dialer.setCredentials(dial.entryName, dial.userName, dial.password);
}

void DialPreparation::hangUpAndWait(quint64 handle) {
    Dialer& dialer = context_.dialer;
    dialer.hangUp(handle);
    const QDateTime hungUpAt = context_.scheduler.now();
    // Polls every hangUpPollMs until the status is gone or Disconnected. After hangUpWaitMs from
    // the hang-up, it simply returns, with no error.
    while (context_.scheduler.now().msecsTo(hungUpAt.addMSecs(hangUpWaitMs)) > 0) {
        const auto status = dialer.connectionStatus(handle);
        if (!status || *status == DialProgress::Disconnected)
            return;
        context_.scheduler.blockFor(hangUpPollMs);
    }
}

void DialPreparation::removeDialEntry() {
    DialSession& dial = context_.dial;
    Dialer& dialer = context_.dialer;
    // Zero means no handle is tracked. The handle is reset afterwards, so a second call does not
    // hang up the same handle again.
    if (dial.handle != 0) {
        hangUpAndWait(dial.handle);
        dial.handle = 0;
    }
    // A free name has no entry to remove; an empty name is never free, yet no entry or
    // connection carries it, so nothing of another program's is touched.
    if (dialer.validateEntryName(dial.entryName) == 0)
        return;
    // Only the first connection in the list is compared with the entry name.
    const std::vector<ActiveConnection> connections = dialer.connections();
    if (!connections.empty() && connections.front().entryName == dial.entryName)
        hangUpAndWait(connections.front().handle);
    // The second delete catches an entry the first could not remove while its line was closing.
    dialer.deleteEntry(dial.entryName);
    dialer.deleteEntry(dial.entryName);
}

// Ready resolves to true and Unsupported to false, both without changes. Unreadable throws a
// FlowError. Only NeedsRestart changes the IPsec setting, shows the notice box and restarts the
// services before resolving to true.
QCoro::Task<bool> DialPreparation::prepareL2tp() {
    switch (context_.services.l2tpReadiness()) {
    case L2tpReadiness::Unsupported:
        co_return false;
    case L2tpReadiness::Unreadable:
        throw FlowError{QStringLiteral("Invalid data type for 'ProhibitIpSec'")};
    case L2tpReadiness::Ready:
        co_return true;
    case L2tpReadiness::NeedsRestart:
        break;
    }

    context_.services.allowL2tpWithoutIpSec();
    const Localizer& localizer = context_.localizer;
    context_.view.showMessage(
        MessageKind::Notice,
        localizer.text(
            QStringLiteral("1、此台电脑是第一次使用模式二，点击确定后将自动进行必要的参数设置，请稍等10秒左右") +
                paragraphBreak + QStringLiteral("2、如果导致您的网络断线或无法成功连接，请重新启动电脑再试"),
            QStringLiteral("1、Setting L2TP parameters, please wait for 10 seconds") + paragraphBreak +
                QStringLiteral("2、If there is a special problem, please restart your computer")));
    context_.view.showStatus(localizer.text(QStringLiteral("正在进行L2TP设置，请稍等10秒左右......"),
                                            QStringLiteral("Setting L2TP parameters, please wait for 10 seconds...")),
                             StatusTone::Alert);
    // The alert status set just above stays on screen while the services restart.
    co_await context_.services.restartDialServices(context_.scheduler);
    co_return true;
}

QCoro::Task<> DialPreparation::forceL2tpSettings() {
    const Localizer& localizer = context_.localizer;
    if (!context_.view.askYesNo(localizer.text(QStringLiteral("确定要强制生效L2TP的设置吗？"),
                                               QStringLiteral("Will force L2TP settings ?"))))
        co_return;
    // If this ticket is cancelled while the restart is awaited, the completion box is not shown.
    const FlowTicket ticket = forcedRestart_.start();
    co_await context_.services.restartDialServices(context_.scheduler);
    if (ticket.cancelled())
        co_return;
    context_.view.showMessage(
        MessageKind::Information,
        localizer.text(QStringLiteral("强制生效OK!") + paragraphBreak + QStringLiteral("尝试继续连接"),
                       QStringLiteral("Have finished setting!") + paragraphBreak + QStringLiteral("Try to connect"),
                       QStringLiteral("强制生效完成,尝试继续连接")));
}

} // namespace qovane
