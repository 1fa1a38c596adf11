/*
 * Builds the Windows hotkey service that the shared factory declaration returns.
 */
#include "app/HotkeyAdapter.h"

#include "adapters/windows/WinHotkeyService.h"

namespace qovane {

std::unique_ptr<HotkeyService> makeHotkeyService() {
    return std::make_unique<WinHotkeyService>();
}

} // namespace qovane
