#pragma once

#include "adapters/windows/RegistryKeys.h"
#include "core/ports/SettingsStore.h"

#include <QString>

#include <optional>

namespace qovane {

// SettingsStore in the Windows registry: the desktop user's settings under HKEY_CURRENT_USER,
// the machine's under HKEY_LOCAL_MACHINE, both always in the 32-bit view (where the program's
// earlier, 32-bit installations left them). Values keep their registry types: text is REG_SZ,
// a number REG_DWORD, bytes REG_BINARY; a value of any other type, or with data that does not
// fit its type, reads as nothing. The registry itself compares key and value names without
// regard to case and shows every change to other processes at once.
class RegistrySettingsStore : public SettingsStore {
public:
    // Where a scope's keys live: under `basePath` of `root`; an empty base is the root itself.
    struct Place {
        HKEY root = nullptr;
        QString basePath;
    };

    // HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE themselves.
    RegistrySettingsStore();
    // Other places, so that tests can keep to keys of their own (wine's 32-bit view of
    // HKEY_LOCAL_MACHINE is empty, and a test must not write there anyway).
    RegistrySettingsStore(Place currentUser, Place localMachine);

    bool keyExists(SettingsScope scope, const QString& keyPath) const override;
    bool createKey(SettingsScope scope, const QString& keyPath) override;
    std::optional<SettingsValue> readValue(SettingsScope scope, const QString& keyPath,
                                           const QString& valueName) const override;
    bool writeValue(SettingsScope scope, const QString& keyPath, const QString& valueName,
                    const SettingsValue& value) override;

private:
    const Place& place(SettingsScope scope) const;
    // The path under the scope's root; nothing for a malformed key path.
    std::optional<QString> fullPath(SettingsScope scope, const QString& keyPath) const;
    RegistryKeyResult openKey(SettingsScope scope, const QString& keyPath, REGSAM access) const;

    Place currentUser_;
    Place localMachine_;
};

// The registry's form of a value and back; pure, so the type rules can be read in one place.
std::optional<SettingsValue> settingsValueFromRegistry(const RegistryData& data);
std::optional<RegistryData> registryDataFromSettings(const SettingsValue& value);

} // namespace qovane
