#pragma once

#include "core/view/ShellView.h"

namespace qovane {

class MainWindow;

// What the engine asks of the main window as a whole and of its tray icon.
class MainWindowShell : public ShellView {
public:
    // The window must outlive the shell.
    explicit MainWindowShell(MainWindow& window) : window_(window) {}

    void showBalloon(const QString& title, const QString& text, int milliseconds) override;
    void setTrayVisible(bool visible) override;
    void setTrayHint(const QString& hint) override;
    void hideToTray() override;
    void restoreFromTray() override;
    void setApplicationTitle(const QString& title) override;
    void showInformation(const QString& caption, const QString& text) override;
    void navigate(const QString& pane, const QString& url) override;

private:
    MainWindow& window_;
};

} // namespace qovane
