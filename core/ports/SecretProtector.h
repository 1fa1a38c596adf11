#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace qovane {

// Keeps a secret (the remembered password) out of the settings files: protect() answers an
// opaque value that may be stored anywhere, and only this user on this machine gets the
// secret back from it. A keyring answers when it is ready, so every answer is awaited; the
// protector must outlive the waits.
class SecretProtector {
public:
    virtual ~SecretProtector() = default;

    // False where no protection is to be had; the password is then not remembered.
    virtual QCoro::Task<bool> isAvailable() = 0;

    // Nothing when the secret could not be protected.
    virtual QCoro::Task<std::optional<QByteArray>> protect(QString secret) = 0;

    // Nothing when the value cannot be unprotected (another user, a wiped keyring, garbage).
    virtual QCoro::Task<std::optional<QString>> unprotect(QByteArray protectedValue) = 0;
};

} // namespace qovane
