#pragma once

#include "core/ports/SettingsStore.h"

#include <QString>

namespace qovane {

// SettingsStore kept in one plain-text file per scope. Every access reads the file afresh, so
// changes by other processes are seen; every change replaces the file atomically.
class FileSettingsStore : public SettingsStore {
public:
    struct Paths {
        QString userFile;
        QString machineFile;
        // Where machine-wide values go that the machine's file does not take (only root may
        // write it), so that a normal user's choices are still remembered; read before the
        // machine's file. Empty: no such place.
        QString machineFallbackFile = {};
    };

    // With settingsDir both files sit inside it; otherwise the user's file sits under
    // $XDG_CONFIG_HOME/qovane (or ~/.config/qovane) and the machine's under /var/lib/qovane,
    // with the machine-wide values a user cannot store there beside the user's file.
    static Paths defaultPaths(const QString& settingsDir = {});

    FileSettingsStore(const QString& userFilePath, const QString& machineFilePath);
    explicit FileSettingsStore(const Paths& paths);

    bool keyExists(SettingsScope scope, const QString& keyPath) const override;
    bool createKey(SettingsScope scope, const QString& keyPath) override;
    std::optional<SettingsValue> readValue(SettingsScope scope, const QString& keyPath,
                                           const QString& valueName) const override;
    bool writeValue(SettingsScope scope, const QString& keyPath, const QString& valueName,
                    const SettingsValue& value) override;

    QString filePath(SettingsScope scope) const;

private:
    bool writeOwnFile(SettingsScope scope, const QString& keyPath, const QString& valueName,
                      const SettingsValue& value);
    bool writeMachineFallback(const QString& keyPath, const QString& valueName, const SettingsValue& value);

    Paths m_paths;
};

} // namespace qovane
