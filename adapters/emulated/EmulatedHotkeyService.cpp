/*
 * Tracks which id holds which key name and logs every register and release call as an Event. press
 * calls the handler with the id holding the key.
 */
#include "adapters/emulated/EmulatedHotkeyService.h"

#include <algorithm>

namespace qovane {

// Drops the id's previous key first, so re-registering an id with its own key succeeds, and a
// refusal leaves the id holding nothing.
bool EmulatedHotkeyService::registerHotkey(int id, const QString& keyName) {
    registered_.remove(id);
    if (!isHotkeyName(keyName) || heldByAnyone(keyName)) {
        events_.append({Event::Kind::Refused, id, keyName});
        return false;
    }
    registered_.insert(id, keyName);
    events_.append({Event::Kind::Registered, id, keyName});
    return true;
}

void EmulatedHotkeyService::unregisterHotkey(int id) {
    registered_.remove(id);
    events_.append({Event::Kind::Released, id, QString()});
}

bool EmulatedHotkeyService::press(const QString& keyName) {
    // Registration refuses a key that is already held, so at most one id can match.
    const auto holder = std::find(registered_.cbegin(), registered_.cend(), keyName);
    if (holder == registered_.cend())
        return false;
    // The handler may register or release keys, which would leave the iterator dangling.
    const int id = holder.key();
    if (handler_)
        handler_(id);
    return true;
}

bool EmulatedHotkeyService::heldByAnyone(const QString& keyName) const {
    return taken_.contains(keyName) ||
           std::find(registered_.cbegin(), registered_.cend(), keyName) != registered_.cend();
}

} // namespace qovane
