#include "adapters/windows/RegistrySettingsStore.h"

#include <QStringList>

#include <utility>

namespace qovane {
namespace {

constexpr QChar kSeparator = u'\\';

// Leading, trailing and doubled separators name no key. The registry would quietly accept
// some of them (a trailing one, say), so they are refused here, as every store refuses them.
bool isWellFormed(const QString& keyPath) {
    if (keyPath.isEmpty())
        return true;
    const QStringList parts = keyPath.split(kSeparator);
    for (const QString& part : parts) {
        if (part.isEmpty())
            return false;
    }
    return true;
}

} // namespace

std::optional<SettingsValue> settingsValueFromRegistry(const RegistryData& data) {
    switch (data.type) {
    case REG_SZ:
        // Half a character left over means the data was never text.
        if (data.bytes.size() % 2 != 0)
            return std::nullopt;
        return SettingsValue::ofText(textFromRegistryData(data.bytes));
    case REG_DWORD:
        if (const std::optional<quint32> number = numberFromRegistryData(data.bytes))
            return SettingsValue::ofNumber(*number);
        return std::nullopt;
    case REG_BINARY:
        return SettingsValue::ofBinary(data.bytes);
    default:
        // REG_EXPAND_SZ, REG_MULTI_SZ, REG_QWORD and the rest: not types this store writes,
        // and reading them as one of its own would hide a value someone else put there.
        return std::nullopt;
    }
}

std::optional<RegistryData> registryDataFromSettings(const SettingsValue& value) {
    switch (value.type) {
    case SettingsValue::Type::Text:
        // Every reader of a REG_SZ stops at the first NUL, so such a text cannot be kept whole.
        if (value.text.contains(QChar(u'\0')))
            return std::nullopt;
        return RegistryData{REG_SZ, registryDataFromText(value.text)};
    case SettingsValue::Type::Number:
        return RegistryData{REG_DWORD, registryDataFromNumber(value.number)};
    case SettingsValue::Type::Binary:
        return RegistryData{REG_BINARY, value.bytes};
    }
    return std::nullopt;
}

RegistrySettingsStore::RegistrySettingsStore()
    : RegistrySettingsStore(Place{HKEY_CURRENT_USER, QString()}, Place{HKEY_LOCAL_MACHINE, QString()}) {}

RegistrySettingsStore::RegistrySettingsStore(Place currentUser, Place localMachine)
    : currentUser_(std::move(currentUser)), localMachine_(std::move(localMachine)) {}

const RegistrySettingsStore::Place& RegistrySettingsStore::place(SettingsScope scope) const {
    return scope == SettingsScope::CurrentUser ? currentUser_ : localMachine_;
}

std::optional<QString> RegistrySettingsStore::fullPath(SettingsScope scope, const QString& keyPath) const {
    if (!isWellFormed(keyPath))
        return std::nullopt;
    const QString& base = place(scope).basePath;
    if (base.isEmpty() || keyPath.isEmpty())
        return base.isEmpty() ? keyPath : base;
    return base + kSeparator + keyPath;
}

RegistryKeyResult RegistrySettingsStore::openKey(SettingsScope scope, const QString& keyPath, REGSAM access) const {
    const std::optional<QString> path = fullPath(scope, keyPath);
    if (!path)
        return {RegistryKey(), ERROR_INVALID_NAME};
    return openRegistryKey(place(scope).root, *path, access | kRegistry32BitView);
}

bool RegistrySettingsStore::keyExists(SettingsScope scope, const QString& keyPath) const {
    const RegistryKeyResult opened = openKey(scope, keyPath, KEY_QUERY_VALUE);
    // A key this user may not read is still there.
    return opened.key.isOpen() || opened.status == ERROR_ACCESS_DENIED;
}

bool RegistrySettingsStore::createKey(SettingsScope scope, const QString& keyPath) {
    const std::optional<QString> path = fullPath(scope, keyPath);
    if (!path)
        return false;
    return createRegistryKey(place(scope).root, *path, KEY_QUERY_VALUE | kRegistry32BitView).key.isOpen();
}

std::optional<SettingsValue> RegistrySettingsStore::readValue(SettingsScope scope, const QString& keyPath,
                                                              const QString& valueName) const {
    const RegistryKeyResult opened = openKey(scope, keyPath, KEY_QUERY_VALUE);
    if (!opened.key.isOpen())
        return std::nullopt;
    const std::optional<RegistryData> data = queryRegistryValue(opened.key.handle(), valueName);
    if (!data)
        return std::nullopt;
    return settingsValueFromRegistry(*data);
}

bool RegistrySettingsStore::writeValue(SettingsScope scope, const QString& keyPath, const QString& valueName,
                                       const SettingsValue& value) {
    const std::optional<RegistryData> data = registryDataFromSettings(value);
    if (!data)
        return false;
    const RegistryKeyResult opened = openKey(scope, keyPath, KEY_SET_VALUE);
    return opened.key.isOpen() && setRegistryValue(opened.key.handle(), valueName, *data);
}

} // namespace qovane
