/*
 * Reloads the line catalogue from the service on demand. The FlowSlot ticket taken at the start
 * lets a later refresh or cancel() discard an answer that is still awaited. Only a non-empty
 * answer is loaded, into the session state, and then the browser's selection and rows are rebuilt.
 */
#include "engine/lines/CatalogRefresh.h"

#include "core/i18n/Localizer.h"
#include "core/view/ControlView.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineCatalog.h"

namespace qovane {

QCoro::Task<> CatalogRefresh::refresh() {
    // Starting a ticket cancels any earlier refresh still waiting.
    const FlowTicket ticket = flow_.start();
    SessionState& state = context_.state;
    const QList<QString> account{state.account.viewToken, state.account.userName};
    const QString answer = co_await context_.client.get(ServiceRequest::LineListRefresh, state.service.mainHost,
                                                        state.languageMode, account);
    if (ticket.cancelled())
        co_return;
    if (answer.isEmpty()) {
        context_.mainWindow.showMessage(
            MessageKind::Notice,
            context_.localizer.text(QStringLiteral("无法更新服务器列表，请稍后再试"),
                                    QStringLiteral("Unable to update the server list, please try again later")));
        co_return;
    }
    // The catalogue is replaced before the selection is restored; regionChanged leaves the tree as
    // it was while a latency test runs.
    loadCatalog(state, answer);
    context_.browser.restoreLineSelection();
    context_.browser.regionChanged();
}

} // namespace qovane
