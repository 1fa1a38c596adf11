#pragma once

#include "engine/common/FlowSlot.h"

#include <QCoroTask>

namespace qovane {

class ControlView;
class LineBrowser;
class Localizer;
class ServiceClient;
struct SessionState;

struct CatalogRefreshContext {
    SessionState& state;
    const ServiceClient& client;
    LineBrowser& browser;
    ControlView& mainWindow;
    const Localizer& localizer;
};

// The menu command "刷新线路": asks the service for the line list again and rebuilds the browser
// from it. Without an answer the user is told and the old catalogue and rows stay. A second
// refresh while one waits supersedes it: only the newest answer is loaded, the older one is
// dropped unseen, so the browser never goes back to a stale list.
class CatalogRefresh {
public:
    explicit CatalogRefresh(CatalogRefreshContext context) : context_(context) {}

    // Ends once the answer is shown (or dropped because a newer refresh or cancel() came first).
    QCoro::Task<> refresh();
    void cancel() { flow_.cancel(); }

private:
    CatalogRefreshContext context_;
    FlowSlot flow_;
};

} // namespace qovane
