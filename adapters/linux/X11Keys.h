#pragma once

#include <QList>
#include <QString>

#include <xcb/xcb.h>

#include <optional>

namespace qovane {

// The key symbol (X11/keysymdef.h) of one of kHotkeyNames; nothing for any other name.
std::optional<xcb_keysym_t> hotkeyKeysym(const QString& keyName);

// The keys that produce the symbol when pressed without modifiers. Empty when the keyboard has
// none or the server could not be asked.
QList<xcb_keycode_t> unmodifiedKeycodes(xcb_connection_t* connection, xcb_keysym_t keysym);

} // namespace qovane
