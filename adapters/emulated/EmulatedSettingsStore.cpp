/*
 * Keeps registry-like keys per scope in memory, each with named values. Key paths and value names
 * are case-folded before every lookup and store, so case never matters. ensureKey creates missing
 * parents. A read-only scope refuses createKey and writeValue, but not plant.
 */
#include "adapters/emulated/EmulatedSettingsStore.h"

#include <QStringList>

#include <utility>

namespace qovane {

// Splitting finds empty parts such as in "A\\B" or "A\"; an empty path is not rejected and names
// the key "".
std::optional<QString> EmulatedSettingsStore::foldedPath(const QString& keyPath) {
    if (keyPath.isEmpty()) {
        return QString();
    }
    const QStringList parts = keyPath.split(u'\\');
    for (const QString& part : parts) {
        // Covers leading, trailing and doubled separators, which name no key.
        if (part.isEmpty()) {
            return std::nullopt;
        }
    }
    return keyPath.toCaseFolded();
}

EmulatedSettingsStore::Key* EmulatedSettingsStore::findKey(SettingsScope scope, const QString& keyPath) {
    // Shares the const overload's lookup and casts the result back, since the store is not const
    // here.
    return const_cast<Key*>(std::as_const(*this).findKey(scope, keyPath));
}

const EmulatedSettingsStore::Key* EmulatedSettingsStore::findKey(SettingsScope scope, const QString& keyPath) const {
    const auto folded = foldedPath(keyPath);
    if (!folded) {
        return nullptr;
    }
    const auto& keys = m_scopes.at(scope).keys;
    const auto found = keys.find(*folded);
    return found == keys.end() ? nullptr : &found->second;
}

// For "a\b\c", it creates "a" and "a\b" if missing and then returns "a\b\c"; try_emplace keeps
// existing parents and their values.
EmulatedSettingsStore::Key& EmulatedSettingsStore::ensureKey(Scope& scope, const QString& folded) {
    // Parents exist whenever a child does, as in the registry.
    for (qsizetype end = folded.indexOf(u'\\'); end >= 0; end = folded.indexOf(u'\\', end + 1)) {
        scope.keys.try_emplace(folded.left(end));
    }
    return scope.keys[folded];
}

bool EmulatedSettingsStore::keyExists(SettingsScope scope, const QString& keyPath) const {
    return findKey(scope, keyPath) != nullptr;
}

// An existing key is a success even in a read-only scope; a malformed path fails.
bool EmulatedSettingsStore::createKey(SettingsScope scope, const QString& keyPath) {
    if (keyExists(scope, keyPath)) {
        return true;
    }
    const auto folded = foldedPath(keyPath);
    Scope& target = m_scopes.at(scope);
    if (!folded || target.readOnly) {
        return false;
    }
    ensureKey(target, *folded);
    return true;
}

std::optional<SettingsValue> EmulatedSettingsStore::readValue(SettingsScope scope, const QString& keyPath,
                                                              const QString& valueName) const {
    const Key* key = findKey(scope, keyPath);
    if (!key) {
        return std::nullopt;
    }
    const auto found = key->values.find(valueName.toCaseFolded());
    if (found == key->values.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Never creates the key: it must exist and its scope must be writable.
bool EmulatedSettingsStore::writeValue(SettingsScope scope, const QString& keyPath, const QString& valueName,
                                       const SettingsValue& value) {
    Key* key = findKey(scope, keyPath);
    if (!key || m_scopes.at(scope).readOnly) {
        return false;
    }
    key->values[valueName.toCaseFolded()] = value;
    return true;
}

void EmulatedSettingsStore::setReadOnly(SettingsScope scope, bool readOnly) {
    m_scopes.at(scope).readOnly = readOnly;
}

// Test setup that ignores read-only and creates parents; a malformed path ends the program through
// qFatal.
void EmulatedSettingsStore::plant(SettingsScope scope, const QString& keyPath, const QString& valueName,
                                  const SettingsValue& value) {
    const auto folded = foldedPath(keyPath);
    if (!folded) {
        qFatal("EmulatedSettingsStore::plant: malformed key path %s", qUtf8Printable(keyPath));
    }
    ensureKey(m_scopes.at(scope), *folded).values[valueName.toCaseFolded()] = value;
}

} // namespace qovane
