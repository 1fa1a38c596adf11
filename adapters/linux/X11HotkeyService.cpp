#include "adapters/linux/X11HotkeyService.h"

#include "adapters/linux/X11Keys.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace qovane {
namespace {

// Without these the key would stop arriving whenever Num Lock or Caps Lock is on: a passive
// grab matches the modifier state exactly. Mod2 is Num Lock on every common keymap.
constexpr std::array<uint16_t, 4> kLockCombinations{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

} // namespace

X11HotkeyService::X11HotkeyService(const QString& displayName) {
    const QByteArray display = displayName.toLocal8Bit();
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skipped = 0; skipped < screenNumber && screens.rem > 0; ++skipped)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    rootWindow_ = screens.data->root;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
}

X11HotkeyService::~X11HotkeyService() {
    if (!connection_)
        return;
    notifier_.reset();
    // Closing the connection would end the grabs too, but only once the server gets round to
    // it; ungrabbing first frees the keys before the destructor returns.
    if (isConnected()) {
        for (const QList<unsigned char>& keycodes : std::as_const(grabbed_))
            ungrab(keycodes);
    }
    xcb_disconnect(connection_);
}

bool X11HotkeyService::isConnected() const {
    return connection_ && !xcb_connection_has_error(connection_);
}

bool X11HotkeyService::registerHotkey(int id, const QString& keyName) {
    unregisterHotkey(id);
    const std::optional<xcb_keysym_t> keysym = hotkeyKeysym(keyName);
    if (!keysym || !isConnected())
        return false;
    const QList<xcb_keycode_t> keycodes = unmodifiedKeycodes(connection_, *keysym);
    readQueuedEventsLater();
    if (keycodes.isEmpty())
        return false;
    // The server accepts a second grab of a key from the same client without complaint, so a
    // key another id holds has to be refused here.
    for (xcb_keycode_t keycode : keycodes) {
        if (heldByUs(keycode))
            return false;
    }
    if (!grab(keycodes))
        return false;
    grabbed_.insert(id, keycodes);
    return true;
}

void X11HotkeyService::unregisterHotkey(int id) {
    const auto held = grabbed_.constFind(id);
    if (held == grabbed_.cend())
        return;
    const QList<unsigned char> keycodes = *held;
    grabbed_.erase(held);
    if (isConnected())
        ungrab(keycodes);
}

bool X11HotkeyService::grab(const QList<unsigned char>& keycodes) {
    QList<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes) {
        for (uint16_t modifiers : kLockCombinations) {
            cookies.append(xcb_grab_key_checked(connection_, false, rootWindow_, modifiers, keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    // Every cookie is checked, also after a refusal, so the connection keeps no unclaimed
    // errors. BadAccess means another client grabbed the key with one of these combinations.
    bool granted = true;
    for (xcb_void_cookie_t cookie : cookies) {
        const std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(connection_, cookie));
        granted = granted && !error;
    }
    readQueuedEventsLater();
    // A broken connection reports no errors at all.
    if (granted && isConnected())
        return true;
    // Ungrabbing a combination another client holds leaves that client's grab alone.
    if (isConnected())
        ungrab(keycodes);
    return false;
}

// Waits until the server has released the key, so another program that is told it is free
// (by the user, say) can take it at once.
void X11HotkeyService::ungrab(const QList<unsigned char>& keycodes) {
    QList<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes) {
        for (uint16_t modifiers : kLockCombinations)
            cookies.append(xcb_ungrab_key_checked(connection_, keycode, rootWindow_, modifiers));
    }
    for (xcb_void_cookie_t cookie : cookies)
        std::free(xcb_request_check(connection_, cookie));
    readQueuedEventsLater();
}

bool X11HotkeyService::heldByUs(unsigned char keycode) const {
    for (const QList<unsigned char>& keycodes : grabbed_) {
        if (keycodes.contains(keycode))
            return true;
    }
    return false;
}

// Waiting for a reply moves any events that arrived meanwhile from the socket into the
// connection's queue, where the socket notifier no longer sees them.
void X11HotkeyService::readQueuedEventsLater() {
    if (notifier_)
        QMetaObject::invokeMethod(
            notifier_.get(), [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11HotkeyService::readEvents() {
    while (std::unique_ptr<xcb_generic_event_t, FreeDeleter> event{xcb_poll_for_event(connection_)}) {
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            continue;
        const xcb_keycode_t keycode = reinterpret_cast<const xcb_key_press_event_t*>(event.get())->detail;
        for (auto held = grabbed_.cbegin(); held != grabbed_.cend(); ++held) {
            if (!held->contains(keycode))
                continue;
            // Copied: the handler may register or release keys, or replace itself.
            const int id = held.key();
            const PressedHandler handler = handler_;
            if (handler)
                handler(id);
            break;
        }
    }
    if (xcb_connection_has_error(connection_))
        notifier_->setEnabled(false);
}

} // namespace qovane
