#include "app/DesktopAdapters.h"

#include "adapters/windows/DpapiSecretProtector.h"
#include "adapters/windows/LcMapTraditionalConverter.h"
#include "adapters/windows/RegistrySettingsStore.h"
#include "adapters/windows/WinMachineIdentity.h"

namespace qovane {

// The registry holds the settings on Windows; a configured settings folder is for the Linux
// files and means nothing here.
DesktopAdapters makeDesktopAdapters(const AppConfig&) {
    DesktopAdapters adapters;
    adapters.converter = std::make_unique<LcMapTraditionalConverter>();
    adapters.settings = std::make_unique<RegistrySettingsStore>();
    adapters.secrets = std::make_unique<DpapiSecretProtector>();
    adapters.machine = std::make_unique<WinMachineIdentity>();
    return adapters;
}

} // namespace qovane
