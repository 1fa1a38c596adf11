#pragma once

#include <windows.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace qovane {

// The program's settings were always kept by a 32-bit process, so on 64-bit Windows the
// machine-wide ones live under the redirected branch; a 64-bit build must ask for that view to
// find them. Passed in the access mask of every open or create that should see it.
inline constexpr REGSAM kRegistry32BitView = KEY_WOW64_32KEY;

// An open registry key that is closed when it goes out of scope. Never holds a predefined root
// such as HKEY_CURRENT_USER: those are opened as sub-keys with an empty path when needed.
class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(HKEY handle) : handle_(handle) {}
    ~RegistryKey() { close(); }

    RegistryKey(RegistryKey&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    HKEY handle() const { return handle_; }
    void close();

private:
    HKEY handle_ = nullptr;
};

// The key's or the call's outcome: a key that is open, or the registry's error code.
struct RegistryKeyResult {
    RegistryKey key;
    LSTATUS status = ERROR_SUCCESS;
};

// Opens root\path with `access` (include kRegistry32BitView where that view is wanted).
// An empty path opens the root itself.
RegistryKeyResult openRegistryKey(HKEY root, const QString& path, REGSAM access);

// Opens root\path, creating it and its missing parents first.
RegistryKeyResult createRegistryKey(HKEY root, const QString& path, REGSAM access);

// Removes root\path with everything below it. Succeeds also when the key is already gone.
bool deleteRegistryTree(HKEY root, const QString& path, REGSAM view);

// A value as the registry holds it: its type (REG_SZ, REG_DWORD, ...) and its raw bytes.
struct RegistryData {
    DWORD type = REG_NONE;
    QByteArray bytes;
};

// Nothing when the value does not exist or cannot be read.
std::optional<RegistryData> queryRegistryValue(HKEY key, const QString& valueName);

bool setRegistryValue(HKEY key, const QString& valueName, const RegistryData& data);

// REG_SZ data: UTF-16 text ended by a NUL. Readers stop at the first NUL; data written by others
// may lack the terminator or end in half a character, and neither is taken for text.
QString textFromRegistryData(const QByteArray& bytes);
QByteArray registryDataFromText(const QString& text);

// REG_DWORD data: exactly four bytes, least significant first; anything else is no number.
std::optional<quint32> numberFromRegistryData(const QByteArray& bytes);
QByteArray registryDataFromNumber(quint32 number);

} // namespace qovane
