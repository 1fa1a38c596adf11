#pragma once

#include "core/ports/HotkeyService.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

struct xcb_connection_t;
class QSocketNotifier;

namespace qovane {

// Global keys on an X server: the key is grabbed on the root window, so it arrives whichever
// window has the focus. Holds a connection of its own, which works under any Qt platform
// plugin and in programs without a GUI; presses are read through a socket notifier and handed
// to the handler on the thread that created the service, which needs a running Qt event loop.
class X11HotkeyService final : public HotkeyService {
public:
    // An empty displayName means the DISPLAY of the environment. Without a reachable X server
    // (Wayland without XWayland, a headless machine) every registration is refused.
    explicit X11HotkeyService(const QString& displayName = QString());
    ~X11HotkeyService() override;

    X11HotkeyService(const X11HotkeyService&) = delete;
    X11HotkeyService& operator=(const X11HotkeyService&) = delete;

    bool registerHotkey(int id, const QString& keyName) override;
    void unregisterHotkey(int id) override;
    void setPressedHandler(PressedHandler handler) override { handler_ = std::move(handler); }

    // False when no X server could be reached or the connection has since broken.
    bool isConnected() const;

private:
    bool grab(const QList<unsigned char>& keycodes);
    void ungrab(const QList<unsigned char>& keycodes);
    bool heldByUs(unsigned char keycode) const;
    void readEvents();
    void readQueuedEventsLater();

    xcb_connection_t* connection_ = nullptr;
    unsigned int rootWindow_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QHash<int, QList<unsigned char>> grabbed_;
    PressedHandler handler_;
};

} // namespace qovane
