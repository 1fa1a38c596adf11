/*
 * Builds the fixed-size main window and handles its window-level events. A close first asks
 * closeRequest and then tells closing. Enter pressed while the window itself has focus becomes
 * keyEnterPressed. A minimise turns into hiding to the tray when a tray exists, and right clicks
 * on the line tree's viewport are swallowed. The constructor builds the controls, menus, line menu
 * and tray before fixing the size, because the height depends on the menu bar.
 */
#include "ui/main/MainWindow.h"

#include "core/i18n/CaptionTable.h"
#include "ui/common/InstantHints.h"
#include "ui/common/WebPane.h"
#include "ui/main/AppIcon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>

namespace qovane {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Tfrmmain"));
    // Asks Qt by default; tests replace it.
    trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    setWindowTitle(applicationTitleSimplified);
    setWindowIcon(applicationIcon());
    setFont(designFont());

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setFixedSize(clientWidth, clientHeight);
    setCentralWidget(client_);
    buildControls(client_);
    buildMenus();
    buildLineMenu();
    buildTray();
    new InstantHints(this);

    // The design fixes the client area; the menu bar comes on top of it.
    setFixedSize(clientWidth, clientHeight + menuBar()->sizeHint().height());
    // Centred on the primary screen's available area; with no screen the window stays where Qt
    // puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QFont MainWindow::designFont() {
    QFont font;
    // The families are tried in this order, so the first one installed is used.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")});
    font.setPixelSize(12);
    return font;
}

WebPane* MainWindow::webPane(const QString& name) const {
    if (name == QLatin1String("web1"))
        return banner_;
    if (name == QLatin1String("web2"))
        return news_;
    return nullptr;
}

void MainWindow::hideToTray() {
    // Without a tray the window is not hidden, so it never vanishes with no way to bring it back.
    if (!trayAvailable())
        return;
    hide();
}

void MainWindow::restoreFromTray() {
    // Clears only the minimised bit and keeps the other state flags.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // With no closeRequest set, the close is allowed.
    if (closeRequest && !closeRequest()) {
        event->ignore();
        return;
    }
    if (closing)
        closing();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A control that lets Enter pass also hands it up here; only the window's own focus counts.
    const QWidget* focus = QApplication::focusWidget();
    if (enter && (!focus || focus == this)) {
        Q_EMIT keyEnterPressed();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Hidden once the state change is through, so the window system sees a finished minimise.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer fires, since the window may have been restored in the
            // meantime.
            if (isMinimized())
                hideToTray();
        });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The line menu acts on the current line, so a right click must not move the tree's focus.
    const bool treePress = lineTree_ && watched == lineTree_->viewport() &&
                           (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                            event->type() == QEvent::MouseButtonDblClick);
    // Only right-button presses, releases and double clicks are eaten; other buttons still reach
    // the tree.
    if (treePress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qovane
