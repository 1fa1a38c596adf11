#include "engine/lines/CatalogRefresh.h"

#include "core/i18n/Localizer.h"
#include "core/view/ControlView.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineCatalog.h"

namespace qovane {

void refreshCatalog(SessionState& state, const ServiceClient& client, LineBrowser& browser, ControlView& mainWindow,
                    const Localizer& localizer) {
    const QString answer = client.getBlocking(ServiceRequest::LineListRefresh, state.service.mainHost, state.languageMode,
                                      {state.account.viewToken, state.account.userName});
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
    browser.regionChanged();
}

} // namespace qovane
