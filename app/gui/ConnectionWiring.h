#pragma once

namespace qovane {

class ConnectionEngine;
class MainWindow;

// Connects every way the main window starts or ends a connection - buttons, menus, the Enter
// key in the window and in the line tree, the protocol radio buttons - to the engine.
void connectConnectionControls(MainWindow& window, ConnectionEngine& engine);

} // namespace qovane
