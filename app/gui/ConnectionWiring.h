#pragma once

namespace qovane {

class ConnectionEngine;
class ConnectionView;
class MainWindow;

// Connects every way the main window starts or ends a connection - buttons, menus, the Enter
// key in the window and in the line tree, the protocol radio buttons - to the engine. A connect
// takes the user's choices from `choices` at the moment it starts.
void connectConnectionControls(MainWindow& window, ConnectionEngine& engine, const ConnectionView& choices);

} // namespace qovane
