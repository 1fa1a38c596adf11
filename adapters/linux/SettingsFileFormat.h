#pragma once

#include "core/ports/SettingsStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace qovane::settings_file {

// The file format, one item a line:
//   [Key\Path]            starts a key; "[]" is the root key
//   text:name=value       a text value
//   number:name=4294967295
//   binary:name=base64
// Names and texts escape "%", "\", "=", "[", "]" and control characters as %XX, so every
// line stays one line and the structure characters stay unambiguous.

struct StoredValue {
    QString name;
    SettingsValue value;
};

struct StoredKey {
    QString path;                          // as first spelt
    std::map<QString, StoredValue> values; // by case-folded name
};

// By case-folded key path; the root key has the empty path and always exists.
using StoredKeys = std::map<QString, StoredKey>;

// The parts of a key path; nothing for a path no key can have.
std::optional<QStringList> splitKeyPath(const QString& keyPath);
// Nothing but the root key.
StoredKeys emptyStore();
StoredKey& ensureKey(StoredKeys& keys, const QStringList& parts);
StoredKey* findKey(StoredKeys& keys, const QString& keyPath);

// Lines that cannot be understood are dropped.
StoredKeys parseSettings(const QByteArray& content);
QByteArray serialize(const StoredKeys& keys);

} // namespace qovane::settings_file
