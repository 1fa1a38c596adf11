#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <functional>

namespace qovane {

// The keys the session settings panel offers as the IP-change hotkey; no other name is ever
// registered.
inline constexpr std::array<QLatin1String, 9> kHotkeyNames{
    QLatin1String("F6"),  QLatin1String("F7"),  QLatin1String("F8"),   QLatin1String("F9"), QLatin1String("F10"),
    QLatin1String("F11"), QLatin1String("F12"), QLatin1String("HOME"), QLatin1String("END")};

// Exact spelling only: the panel's list and the stored value both use these upper-case names.
inline bool isHotkeyName(const QString& keyName) {
    for (QLatin1String name : kHotkeyNames) {
        if (keyName == name)
            return true;
    }
    return false;
}

// A key that works while another program has the focus, registered without modifier keys.
// Used on the interface thread only.
class HotkeyService {
public:
    using PressedHandler = std::function<void(int id)>;

    virtual ~HotkeyService() = default;

    // keyName is one of kHotkeyNames. False when the name is unknown or another registration
    // (of this or another program) holds the key. An id that is already registered gives up
    // its key first, also when the new one is refused, so one id never holds two keys.
    virtual bool registerHotkey(int id, const QString& keyName) = 0;

    // Nothing happens when the id holds no key.
    virtual void unregisterHotkey(int id) = 0;

    // The one receiver of presses, called with the id the key was registered under; an empty
    // handler drops presses. Set by the owner before registering.
    virtual void setPressedHandler(PressedHandler handler) = 0;
};

} // namespace qovane
