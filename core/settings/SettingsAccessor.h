#pragma once

#include "core/ports/SettingsStore.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qovane {

// Any failure while reading or writing settings. Callers guard each group of reads or writes
// and give up on the rest of the group when one fails.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Registry-style cursor over a SettingsStore: choose a scope, open a key, select a value,
// then read or write it. Meant to live for one group of reads or writes only.
class SettingsAccessor {
public:
    explicit SettingsAccessor(SettingsStore& store);
    ~SettingsAccessor();

    SettingsAccessor(const SettingsAccessor&) = delete;
    SettingsAccessor& operator=(const SettingsAccessor&) = delete;

    // Scope for the keys opened from now on; an already open key keeps its scope.
    void setRoot(SettingsScope scope);
    SettingsScope root() const { return m_root; }

    // Closes the open key first, so a failed open leaves no key open. One leading "\" is
    // dropped, as is one trailing "\".
    void openKey(const QString& keyPath, bool create);
    void closeKey();
    bool isKeyOpen() const { return m_openKey.has_value(); }

    void selectValue(const QString& valueName);

    // A missing value reads as empty text, false or empty bytes; a value of another type is
    // an error.
    QString readText() const;
    bool readBool() const;
    QByteArray readBinary() const;

    void writeText(const QString& text);
    void writeBool(bool value);
    void writeBinary(const QByteArray& bytes);

    bool valueExists(const QString& valueName) const;
    // Nothing when the value does not exist.
    std::optional<SettingsValue::Type> valueType(const QString& valueName) const;

private:
    struct OpenKey {
        SettingsScope scope;
        QString path;
    };

    const OpenKey& requireOpenKey() const;
    std::optional<SettingsValue> readSelected(SettingsValue::Type expected) const;
    void writeSelected(const SettingsValue& value);

    SettingsStore& m_store;
    SettingsScope m_root = SettingsScope::CurrentUser;
    std::optional<OpenKey> m_openKey;
    QString m_valueName;
};

// Opens the machine-wide settings key, creating it beneath its parent when missing.
void openMachineSettingsKey(SettingsAccessor& accessor);

// Opens the signed-in user's settings key; with create set a missing key is created.
void openUserSettingsKey(SettingsAccessor& accessor, bool create);

} // namespace qovane
