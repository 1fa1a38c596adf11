#pragma once

#include "core/ports/HotkeyService.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace qovane {

// The virtual key the panel's key name stands for (VK_F6 ... VK_F12, VK_HOME, VK_END);
// nothing for any other name, spelling included.
std::optional<unsigned int> hotkeyVirtualKey(const QString& keyName);

// Global keys through RegisterHotKey, bound to the creating thread rather than a window: the
// system posts WM_HOTKEY to that thread's queue, and a native event filter on the application
// takes it from there before Qt would drop it. Each registration takes its hotkey id from a
// global atom of its own, the way Windows asks code sharing a thread with others to pick ids.
// A press that comes while a native modal loop runs (the window being dragged, a system
// dialog) is lost, as such loops drop thread messages; Qt's own dialogs run Qt's loop and let
// it through. Needs a QCoreApplication (or a subclass) alive from construction to destruction,
// and must be used on the application's thread, whose event loop delivers the presses.
class WinHotkeyService final : public HotkeyService, private QAbstractNativeEventFilter {
public:
    WinHotkeyService();
    ~WinHotkeyService() override;

    WinHotkeyService(const WinHotkeyService&) = delete;
    WinHotkeyService& operator=(const WinHotkeyService&) = delete;

    bool registerHotkey(int id, const QString& keyName) override;
    void unregisterHotkey(int id) override;
    void setPressedHandler(PressedHandler handler) override { handler_ = std::move(handler); }

private:
    struct Registration {
        unsigned short atom = 0;
        int systemId = 0;
        unsigned int virtualKey = 0;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void release(const Registration& registration);

    void deliver(int systemId);

    QHash<int, Registration> registered_;
    PressedHandler handler_;
    // Presses are handed on from here, so that a handler runs outside the native event filter
    // and a press still queued when the service goes is dropped with it.
    QObject deliveries_;
    unsigned long threadId_ = 0;
    bool filterInstalled_ = false;
};

} // namespace qovane
