#pragma once

#include <QString>

namespace qovane {

// The main window as a whole and its tray icon: what the engine asks of them beyond their
// controls.
class ShellView {
public:
    virtual ~ShellView() = default;

    // A tray balloon with the information icon, shown for the given time.
    virtual void showBalloon(const QString& title, const QString& text, int milliseconds) = 0;
    virtual void setTrayVisible(bool visible) = 0;
    virtual void setTrayHint(const QString& hint) = 0;

    virtual void hideToTray() = 0;
    virtual void restoreFromTray() = 0;

    // The application title: caption of message boxes and of windows that follow it.
    virtual void setApplicationTitle(const QString& title) = 0;

    // A message box with an OK button owned by the main window, with its own caption.
    virtual void showInformation(const QString& caption, const QString& text) = 0;

    // Loads a page into one of the window's web panes ("web1", "web2").
    virtual void navigate(const QString& pane, const QString& url) = 0;
};

} // namespace qovane
