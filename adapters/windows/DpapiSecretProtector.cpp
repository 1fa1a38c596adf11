#include "adapters/windows/DpapiSecretProtector.h"

#include <windows.h>

#include <dpapi.h>

#include <memory>

namespace qovane {
namespace {

// Mixed into every blob, so that the blob opens only for this program's purpose and not for
// any other program of the same user that calls CryptUnprotectData without it.
constexpr char kPurpose[] = "qovane remembered password";

DATA_BLOB purposeBlob() {
    return DATA_BLOB{DWORD(sizeof(kPurpose) - 1), reinterpret_cast<BYTE*>(const_cast<char*>(kPurpose))};
}

// The blobs the API hands over are the caller's to LocalFree; a decrypted one is wiped first.
struct WipingLocalFree {
    DWORD size = 0;
    void operator()(BYTE* bytes) const {
        SecureZeroMemory(bytes, size);
        LocalFree(bytes);
    }
};

// Never shown: nothing may ask the user anything while the program protects a password.
constexpr DWORD kFlags = CRYPTPROTECT_UI_FORBIDDEN;

} // namespace

std::optional<QByteArray> DpapiSecretProtector::protectNow(const QString& secret) {
    // Read straight from the string: a detached copy of the plaintext would be one more to wipe.
    DATA_BLOB plain{DWORD(secret.size() * 2), const_cast<BYTE*>(reinterpret_cast<const BYTE*>(secret.utf16()))};
    DATA_BLOB purpose = purposeBlob();
    DATA_BLOB sealed{};
    if (!CryptProtectData(&plain, nullptr, &purpose, nullptr, nullptr, kFlags, &sealed))
        return std::nullopt;
    const std::unique_ptr<BYTE, WipingLocalFree> owner(sealed.pbData, WipingLocalFree{0});
    return QByteArray(reinterpret_cast<const char*>(sealed.pbData), qsizetype(sealed.cbData));
}

std::optional<QString> DpapiSecretProtector::unprotectNow(const QByteArray& protectedValue) {
    if (protectedValue.isEmpty())
        return std::nullopt;
    DATA_BLOB sealed{DWORD(protectedValue.size()), reinterpret_cast<BYTE*>(const_cast<char*>(protectedValue.data()))};
    DATA_BLOB purpose = purposeBlob();
    DATA_BLOB plain{};
    if (!CryptUnprotectData(&sealed, nullptr, &purpose, nullptr, nullptr, kFlags, &plain))
        return std::nullopt;
    const std::unique_ptr<BYTE, WipingLocalFree> owner(plain.pbData, WipingLocalFree{plain.cbData});
    // Half a character: not something protect() sealed.
    if (plain.cbData % 2 != 0)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(plain.pbData), qsizetype(plain.cbData / 2));
}

QCoro::Task<bool> DpapiSecretProtector::isAvailable() {
    if (!available_) {
        const std::optional<QByteArray> sealed = protectNow(QStringLiteral("probe"));
        available_ = sealed && unprotectNow(*sealed) == QStringLiteral("probe");
    }
    co_return *available_;
}

QCoro::Task<std::optional<QByteArray>> DpapiSecretProtector::protect(QString secret) {
    co_return protectNow(secret);
}

QCoro::Task<std::optional<QString>> DpapiSecretProtector::unprotect(QByteArray protectedValue) {
    co_return unprotectNow(protectedValue);
}

} // namespace qovane
