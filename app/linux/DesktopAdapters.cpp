/*
 * Builds the Linux desktop adapters: OpenCC text conversion, file settings at the default paths
 * under the configured settings directory, keychain-protected secrets and the Linux machine
 * identity, all owned by the returned structure.
 */
#include "app/DesktopAdapters.h"

#include "adapters/linux/FileSettingsStore.h"
#include "adapters/linux/KeychainSecretProtector.h"
#include "adapters/linux/LinuxMachineIdentity.h"
#include "adapters/linux/OpenCcConverter.h"
#include "core/config/AppConfig.h"

namespace qovane {

DesktopAdapters makeDesktopAdapters(const AppConfig& config) {
    DesktopAdapters adapters;
    adapters.converter = std::make_unique<OpenCcConverter>();
    adapters.settings =
        std::make_unique<FileSettingsStore>(FileSettingsStore::defaultPaths(config.platform.settingsDir));
    adapters.secrets = std::make_unique<KeychainSecretProtector>();
    adapters.machine = std::make_unique<LinuxMachineIdentity>();
    return adapters;
}

} // namespace qovane
