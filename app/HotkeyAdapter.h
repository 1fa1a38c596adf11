#pragma once

#include "core/ports/HotkeyService.h"

#include <memory>

namespace qovane {

// Global hotkeys: on Windows through RegisterHotKey; on Linux through the X server when one
// answers, elsewhere (Wayland without XWayland, no display) registrations are only recorded and
// no key ever arrives. Create it once the Qt application exists, on the interface thread.
std::unique_ptr<HotkeyService> makeHotkeyService();

} // namespace qovane
