#pragma once

#include "core/ports/MachineIdentity.h"
#include "core/ports/SecretProtector.h"
#include "core/ports/SettingsStore.h"
#include "core/ports/TraditionalConverter.h"

#include <memory>

namespace qovane {

struct AppConfig;

// The desktop facilities both clients use from the start: Traditional Chinese for the captions,
// the settings store, the remembered password's protection and the machine's identity.
struct DesktopAdapters {
    std::unique_ptr<TraditionalConverter> converter;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SecretProtector> secrets;
    std::unique_ptr<MachineIdentity> machine;
};

// The operating system's own; app/linux and app/windows each provide it.
DesktopAdapters makeDesktopAdapters(const AppConfig& config);

} // namespace qovane
