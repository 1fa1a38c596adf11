/*
 * Asks the service for a fresh line list with the session's host, language, token and user name,
 * loads a non-empty answer into the catalog, then restores the browser's selection and area; an
 * empty answer only shows a notice in the localizer's chosen language.
 */
#include "lines/CatalogRefresh.h"

#include "app/SessionState.h"
#include "app/i18n/Localizer.h"
#include "app/view/ControlView.h"
#include "lines/LineBrowser.h"
#include "lines/LineCatalog.h"
#include "service/ServiceClient.h"

namespace qovane {

void refreshCatalog(SessionState& state, const ServiceClient& client, LineBrowser& browser, ControlView& mainWindow,
                    const Localizer& localizer) {
    const QString answer = client.get(ServiceRequest::LineListRefresh, state.mainHost, state.languageMode,
                                      {state.viewToken, state.accountUserName});
    // get returns only with its answer, so pending window events are processed before anything is
    // shown or loaded.
    mainWindow.processPendingEvents();
    if (answer.isEmpty()) {
        mainWindow.showMessage(
            MessageKind::Notice,
            localizer.text(QStringLiteral("无法更新服务器列表，请稍后再试"),
                           QStringLiteral("Unable to update the server list, please try again later")));
        return;
    }
    loadCatalog(state, answer);
    browser.restoreLineSelection();
    browser.areaTxt2Change();
}

} // namespace qovane
