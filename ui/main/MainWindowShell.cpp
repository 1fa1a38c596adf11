/*
 * Carries out the engine's requests on the whole window, the application and the tray icon. Each
 * call is forwarded to the referenced MainWindow or to its trayIcon().
 */
#include "ui/main/MainWindowShell.h"

#include "ui/common/WebPane.h"
#include "ui/main/MainWindow.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace qovane {

void MainWindowShell::showBalloon(const QString& title, const QString& text, int milliseconds) {
    window_.trayIcon()->showMessage(title, text, QSystemTrayIcon::Information, milliseconds);
}

void MainWindowShell::setTrayVisible(bool visible) {
    window_.trayIcon()->setVisible(visible);
}

void MainWindowShell::setTrayHint(const QString& hint) {
    window_.trayIcon()->setToolTip(hint);
}

void MainWindowShell::hideToTray() {
    window_.hideToTray();
}

void MainWindowShell::restoreFromTray() {
    window_.restoreFromTray();
}

void MainWindowShell::setApplicationTitle(const QString& title) {
    // Sets both the application-wide display name and this window's own title.
    QGuiApplication::setApplicationDisplayName(title);
    window_.setWindowTitle(title);
}

void MainWindowShell::showInformation(const QString& caption, const QString& text) {
    // A local box parented to the window runs modally, so the call returns only after the user
    // closes it.
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, &window_);
    box.exec();
}

void MainWindowShell::navigate(const QString& pane, const QString& url) {
    if (WebPane* target = window_.webPane(pane))
        target->navigate(url);
}

} // namespace qovane
