/*
 * Turns the cursor calls of SettingsAccessor into SettingsStore calls. setRoot picks the scope for
 * the next openKey, and openKey normalises the path and checks or creates the key. selectValue
 * names the value, and the typed reads and writes pass through readSelected and writeSelected.
 * Each of these needs an open key, and every failure is thrown as a SettingsError instead of being
 * returned.
 */
#include "core/settings/SettingsAccessor.h"

#include "core/settings/SettingsNames.h"

namespace qovane {

namespace {

const QChar kSeparator = u'\\';

const char* typeName(SettingsValue::Type type) {
    switch (type) {
    case SettingsValue::Type::Text:
        return "text";
    case SettingsValue::Type::Number:
        return "number";
    case SettingsValue::Type::Binary:
        return "binary";
    }
    return "unknown";
}

} // namespace

SettingsAccessor::SettingsAccessor(SettingsStore& store) : m_store(store) {}

SettingsAccessor::~SettingsAccessor() {
    closeKey();
}

void SettingsAccessor::setRoot(SettingsScope scope) {
    m_root = scope;
}

void SettingsAccessor::openKey(const QString& keyPath, bool create) {
    closeKey();
    QString path = keyPath;
    // Example: the machine parent path "\SOFTWARE\" becomes "SOFTWARE" here and after the trailing
    // chop; only one separator is removed at each end.
    if (path.startsWith(kSeparator)) {
        path.remove(0, 1);
    }
    // Registry paths tolerate a trailing separator; the store expects none.
    if (path.endsWith(kSeparator)) {
        path.chop(1);
    }
    // The messages below quote keyPath as the caller gave it, not the normalised path.
    if (!m_store.keyExists(m_root, path)) {
        if (!create) {
            throw SettingsError("settings key does not exist: " + keyPath.toStdString());
        }
        if (!m_store.createKey(m_root, path)) {
            throw SettingsError("settings key cannot be created: " + keyPath.toStdString());
        }
    }
    // The scope is captured now, so a later setRoot does not move this key.
    m_openKey = OpenKey{m_root, path};
}

void SettingsAccessor::closeKey() {
    m_openKey.reset();
}

void SettingsAccessor::selectValue(const QString& valueName) {
    m_valueName = valueName;
}

QString SettingsAccessor::readText() const {
    const auto value = readSelected(SettingsValue::Type::Text);
    return value ? value->text : QString();
}

// Any nonzero number reads as true, so a stored 2 gives true just as 1 does.
bool SettingsAccessor::readBool() const {
    const auto value = readSelected(SettingsValue::Type::Number);
    return value && value->number != 0;
}

QByteArray SettingsAccessor::readBinary() const {
    const auto value = readSelected(SettingsValue::Type::Binary);
    return value ? value->bytes : QByteArray();
}

void SettingsAccessor::writeText(const QString& text) {
    writeSelected(SettingsValue::ofText(text));
}

void SettingsAccessor::writeBool(bool value) {
    writeSelected(SettingsValue::ofNumber(value ? 1 : 0));
}

void SettingsAccessor::writeBinary(const QByteArray& bytes) {
    writeSelected(SettingsValue::ofBinary(bytes));
}

bool SettingsAccessor::valueExists(const QString& valueName) const {
    return valueType(valueName).has_value();
}

std::optional<SettingsValue::Type> SettingsAccessor::valueType(const QString& valueName) const {
    // Unlike the typed reads this ignores the selected value name; a value that exists but cannot
    // be read also answers nothing, since the store reports both the same way.
    const OpenKey& key = requireOpenKey();
    const auto value = m_store.readValue(key.scope, key.path, valueName);
    if (!value) {
        return std::nullopt;
    }
    return value->type;
}

const SettingsAccessor::OpenKey& SettingsAccessor::requireOpenKey() const {
    if (!m_openKey) {
        throw SettingsError("no settings key is open");
    }
    return *m_openKey;
}

std::optional<SettingsValue> SettingsAccessor::readSelected(SettingsValue::Type expected) const {
    const OpenKey& key = requireOpenKey();
    auto value = m_store.readValue(key.scope, key.path, m_valueName);
    // A missing value passes through as nothing, which the typed reads map to empty text, false or
    // empty bytes; only a present value of the wrong type throws.
    if (value && value->type != expected) {
        throw SettingsError("settings value " + m_valueName.toStdString() + " holds " + typeName(value->type) +
                            ", not " + typeName(expected));
    }
    return value;
}

void SettingsAccessor::writeSelected(const SettingsValue& value) {
    const OpenKey& key = requireOpenKey();
    // The store changes nothing when it answers false, so the throw leaves the key as it was.
    if (!m_store.writeValue(key.scope, key.path, m_valueName, value)) {
        throw SettingsError("settings value cannot be written: " + m_valueName.toStdString());
    }
}

void openMachineSettingsKey(SettingsAccessor& accessor) {
    accessor.setRoot(settings_names::kMachineScope);
    // A fresh store away from Windows lacks even the parent, so it is created as well.
    accessor.openKey(settings_names::kMachineParentKeyPath, true);
    // This second openKey closes the parent key again; only "SOFTWARE\qvdtpubsoft" stays open.
    accessor.openKey(settings_names::kMachineKeyPath, true);
}

void openUserSettingsKey(SettingsAccessor& accessor, bool create) {
    // Without create, a missing user key makes openKey throw SettingsError.
    accessor.setRoot(settings_names::kUserScope);
    accessor.openKey(settings_names::kUserKeyPath, create);
}

} // namespace qovane
