/*
 * Routes every main-window control that starts or ends a connection to the connection engine.
 * Buttons and actions are looked up by object name, and any name that isn't found is skipped
 * without an error. Each connect builds its request from the ConnectionView at the moment it
 * fires, so it uses the user's current choices. An event filter owned by the line tree makes Enter
 * in the tree connect, while the tree keeps every other key.
 */
#include "app/gui/ConnectionWiring.h"

#include "engine/dial/ConnectionEngine.h"
#include "ui/main/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QTreeWidget>

namespace qovane {
namespace {

// Enter in the line tree connects to the focused line; the tree keeps every other key.
class TreeEnterKey : public QObject {
public:
    // The tree becomes the filter's Qt parent and so deletes it; the engine and choices must
    // outlive the tree.
    TreeEnterKey(QTreeWidget& tree, ConnectionEngine& engine, const ConnectionView& choices)
        : QObject(&tree), engine_(engine), choices_(choices) {
        tree.installEventFilter(this);
    }

protected:
    // Returning true consumes Enter so the tree does not also act on it. Every other event,
    // including other key presses, returns false and reaches the tree unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        engine_.connectClicked(choices_.connectRequest());
        return true;
    }

private:
    ConnectionEngine& engine_;
    const ConnectionView& choices_;
};

} // namespace

void connectConnectionControls(MainWindow& window, ConnectionEngine& engine, const ConnectionView& choices) {
    // findChild searches the window's whole child tree by object name; a missing control simply
    // leaves nothing connected.
    const auto onButton = [&window](const char* name, auto handler) {
        if (auto* button = window.findChild<QAbstractButton*>(QLatin1String(name)))
            QObject::connect(button, &QAbstractButton::clicked, &window, handler);
    };
    const auto onAction = [&window](const char* name, auto handler) {
        if (auto* action = window.findChild<QAction*>(QLatin1String(name)))
            QObject::connect(action, &QAction::triggered, &window, handler);
    };
    // Shared by the connect button, both connect actions and the window's Enter key.
    const auto connect = [&engine, &choices] {
        engine.connectClicked(choices.connectRequest());
    };
    const auto disconnect = [&engine] {
        engine.disconnectClicked();
    };
    onButton("btn_conn", connect);
    // The second connect button goes through the rotation path of the engine instead of
    // connectClicked.
    onButton("btn_conn2", [&engine, &choices] { engine.connectForRotation(choices.connectRequest()); });
    onButton("btn_disconn", disconnect);
    onButton("rb_pptp", [&engine] { engine.pptpModeChosen(); });
    onButton("rb_lp2p", [&engine] { engine.l2tpModeChosen(); });
    // "N18" and "N5" both connect and "N6" disconnects, the same handlers as the buttons above.
    onAction("N18", connect);
    onAction("N5", connect);
    onAction("N6", disconnect);
    onAction("L2TPQ1", [&engine] { engine.forceL2tpSettings(); });
    QObject::connect(&window, &MainWindow::keyEnterPressed, &window, connect);
    // Owned by the tree through its QObject parent, so this new is not leaked.
    new TreeEnterKey(*window.lineTree(), engine, choices);
}

} // namespace qovane
