#include "adapters/windows/RegistryKeys.h"

#include <QtEndian>

#include <utility>

namespace qovane {
namespace {

const wchar_t* wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// A value may change between asking for its size and reading it; a few tries outlast any
// writer that is not rewriting it in a loop.
constexpr int kReadAttempts = 4;

} // namespace

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void RegistryKey::close() {
    if (handle_)
        RegCloseKey(std::exchange(handle_, nullptr));
}

RegistryKeyResult openRegistryKey(HKEY root, const QString& path, REGSAM access) {
    HKEY handle = nullptr;
    const LSTATUS status = RegOpenKeyExW(root, wide(path), 0, access, &handle);
    if (status != ERROR_SUCCESS)
        return {RegistryKey(), status};
    return {RegistryKey(handle), status};
}

RegistryKeyResult createRegistryKey(HKEY root, const QString& path, REGSAM access) {
    HKEY handle = nullptr;
    const LSTATUS status =
        RegCreateKeyExW(root, wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &handle, nullptr);
    if (status != ERROR_SUCCESS)
        return {RegistryKey(), status};
    return {RegistryKey(handle), status};
}

bool deleteRegistryTree(HKEY root, const QString& path, REGSAM view) {
    // An empty path would name the root itself, whose contents are not ours to wipe.
    if (path.isEmpty())
        return false;
    constexpr REGSAM kTreeAccess = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE;
    RegistryKeyResult opened = openRegistryKey(root, path, kTreeAccess | view);
    if (opened.status == ERROR_FILE_NOT_FOUND)
        return true;
    if (!opened.key.isOpen())
        return false;
    // RegDeleteTreeW with no sub-key empties the key; the key itself goes separately, and
    // RegDeleteKeyExW is the call that honours the view.
    if (RegDeleteTreeW(opened.key.handle(), nullptr) != ERROR_SUCCESS)
        return false;
    opened.key.close();
    const LSTATUS status = RegDeleteKeyExW(root, wide(path), view, 0);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::optional<RegistryData> queryRegistryValue(HKEY key, const QString& valueName) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, wide(valueName), nullptr, &type, nullptr, &size);
    for (int attempt = 0; attempt < kReadAttempts && status == ERROR_SUCCESS; ++attempt) {
        QByteArray bytes(qsizetype(size), '\0');
        DWORD received = size;
        status =
            RegQueryValueExW(key, wide(valueName), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &received);
        if (status == ERROR_SUCCESS) {
            bytes.truncate(qsizetype(received));
            return RegistryData{type, bytes};
        }
        if (status == ERROR_MORE_DATA) {
            size = received;
            status = ERROR_SUCCESS;
        }
    }
    return std::nullopt;
}

bool setRegistryValue(HKEY key, const QString& valueName, const RegistryData& data) {
    // An empty value is still written from a valid address; a null one is refused by some
    // versions of the call.
    static const BYTE kNothing = 0;
    const BYTE* bytes = data.bytes.isEmpty() ? &kNothing : reinterpret_cast<const BYTE*>(data.bytes.constData());
    return RegSetValueExW(key, wide(valueName), 0, data.type, bytes, DWORD(data.bytes.size())) == ERROR_SUCCESS;
}

QString textFromRegistryData(const QByteArray& bytes) {
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    for (qsizetype index = 0; index < units; ++index)
        text[index] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * index));
    const qsizetype end = text.indexOf(QChar(u'\0'));
    if (end >= 0)
        text.truncate(end);
    return text;
}

QByteArray registryDataFromText(const QString& text) {
    QByteArray bytes(2 * (text.size() + 1), '\0');
    for (qsizetype index = 0; index < text.size(); ++index)
        qToLittleEndian<quint16>(text.at(index).unicode(), bytes.data() + 2 * index);
    return bytes;
}

std::optional<quint32> numberFromRegistryData(const QByteArray& bytes) {
    if (bytes.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(bytes.constData());
}

QByteArray registryDataFromNumber(quint32 number) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(number, bytes.data());
    return bytes;
}

} // namespace qovane
