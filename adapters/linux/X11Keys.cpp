#include "adapters/linux/X11Keys.h"

#include "core/ports/HotkeyService.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <memory>

namespace qovane {

std::optional<xcb_keysym_t> hotkeyKeysym(const QString& keyName) {
    if (!isHotkeyName(keyName))
        return std::nullopt;
    if (keyName == QLatin1String("HOME"))
        return XK_Home;
    if (keyName == QLatin1String("END"))
        return XK_End;
    // F6 to F12 have consecutive symbols.
    return XK_F1 + keyName.mid(1).toUInt() - 1;
}

QList<xcb_keycode_t> unmodifiedKeycodes(xcb_connection_t* connection, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const xcb_get_keyboard_mapping_cookie_t cookie = xcb_get_keyboard_mapping(connection, setup->min_keycode, count);
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_keyboard_mapping_reply(connection, cookie, nullptr), &std::free);
    QList<xcb_keycode_t> keycodes;
    if (!reply || reply->keysyms_per_keycode == 0)
        return keycodes;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int rows = xcb_get_keyboard_mapping_keysyms_length(reply.get()) / reply->keysyms_per_keycode;
    // Only the first column: the grab is made without Shift, so a key that needs Shift to
    // produce the symbol would be grabbed for its other symbol.
    for (int row = 0; row < rows; ++row) {
        if (symbols[row * reply->keysyms_per_keycode] == keysym)
            keycodes.append(static_cast<xcb_keycode_t>(setup->min_keycode + row));
    }
    return keycodes;
}

} // namespace qovane
