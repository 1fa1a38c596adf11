#pragma once

#include "core/ports/SettingsStore.h"

#include <map>

namespace qovane {

// In-memory SettingsStore for tests and the demo.
class EmulatedSettingsStore : public SettingsStore {
public:
    bool keyExists(SettingsScope scope, const QString& keyPath) const override;
    bool createKey(SettingsScope scope, const QString& keyPath) override;
    std::optional<SettingsValue> readValue(SettingsScope scope, const QString& keyPath,
                                           const QString& valueName) const override;
    bool writeValue(SettingsScope scope, const QString& keyPath, const QString& valueName,
                    const SettingsValue& value) override;

    // Refuses every create and write in the scope, as for a user without rights there.
    void setReadOnly(SettingsScope scope, bool readOnly);

    // Stores a value of any type, creating its key, regardless of read-only.
    void plant(SettingsScope scope, const QString& keyPath, const QString& valueName, const SettingsValue& value);

private:
    struct Key {
        // By case-folded value name.
        std::map<QString, SettingsValue> values;
    };
    struct Scope {
        // By case-folded key path; the root key has the empty path and always exists.
        std::map<QString, Key> keys{{QString(), Key{}}};
        bool readOnly = false;
    };

    static std::optional<QString> foldedPath(const QString& keyPath);
    Key* findKey(SettingsScope scope, const QString& keyPath);
    const Key* findKey(SettingsScope scope, const QString& keyPath) const;
    Key& ensureKey(Scope& scope, const QString& folded);

    std::map<SettingsScope, Scope> m_scopes{{SettingsScope::CurrentUser, {}}, {SettingsScope::LocalMachine, {}}};
};

} // namespace qovane
