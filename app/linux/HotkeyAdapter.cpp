/*
 * Picks the X11 hotkey service only when DISPLAY is set and its connection succeeds; otherwise
 * returns the emulated service.
 */
#include "app/HotkeyAdapter.h"

#include "adapters/emulated/EmulatedHotkeyService.h"
#include "adapters/linux/X11HotkeyService.h"

namespace qovane {

std::unique_ptr<HotkeyService> makeHotkeyService() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::make_unique<EmulatedHotkeyService>();
    auto x11 = std::make_unique<X11HotkeyService>();
    if (!x11->isConnected())
        return std::make_unique<EmulatedHotkeyService>();
    return x11;
}

} // namespace qovane
