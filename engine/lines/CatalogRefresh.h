#pragma once

namespace qovane {

class ControlView;
class LineBrowser;
class Localizer;
class ServiceClient;
struct SessionState;

// The menu command "刷新线路": asks the service for the line list again and rebuilds the browser
// from it. Without an answer the user is told and the old catalogue and rows stay.
void refreshCatalog(SessionState& state, const ServiceClient& client, LineBrowser& browser, ControlView& mainWindow,
                    const Localizer& localizer);

} // namespace qovane
