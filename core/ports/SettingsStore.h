#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qovane {

// The two places settings live: the signed-in desktop user's own settings, and the selection
// shared by every user of the machine.
enum class SettingsScope { CurrentUser, LocalMachine };

// A stored value keeps its type: reading it as another type is an error for the caller.
struct SettingsValue {
    enum class Type { Text, Number, Binary };

    Type type = Type::Text;
    QString text;       // Type::Text
    quint32 number = 0; // Type::Number: 32-bit integer, Booleans are 1 or 0
    QByteArray bytes;   // Type::Binary

    static SettingsValue ofText(const QString& value) { return {Type::Text, value, 0, {}}; }
    static SettingsValue ofNumber(quint32 value) { return {Type::Number, {}, value, {}}; }
    static SettingsValue ofBinary(const QByteArray& value) { return {Type::Binary, {}, 0, value}; }

    friend bool operator==(const SettingsValue&, const SettingsValue&) = default;
};

// A hierarchical, typed key/value store in the manner of the Windows registry.
// Key paths use "\" between parts and carry no leading "\"; key and value names compare
// without regard to case. Every operation sees what earlier operations wrote, also those of
// other processes using the same store.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual bool keyExists(SettingsScope scope, const QString& keyPath) const = 0;

    // Creates the key (and its parents) when missing. False when the store refuses it, for
    // example for lack of rights.
    virtual bool createKey(SettingsScope scope, const QString& keyPath) = 0;

    // Nothing when the key or the value does not exist, or cannot be read.
    virtual std::optional<SettingsValue> readValue(SettingsScope scope, const QString& keyPath,
                                                   const QString& valueName) const = 0;

    // Writes into an existing key. False when the key is missing or the store refuses it;
    // on false nothing was changed.
    virtual bool writeValue(SettingsScope scope, const QString& keyPath, const QString& valueName,
                            const SettingsValue& value) = 0;
};

} // namespace qovane
