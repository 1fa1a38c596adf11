#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qovane {

// Keeps a secret (the remembered password) out of the settings files: protect() answers an
// opaque value that may be stored anywhere, and only this user on this machine gets the
// secret back from it.
class SecretProtector {
public:
    virtual ~SecretProtector() = default;

    // False where no protection is to be had; the password is then not remembered.
    virtual bool isAvailable() const = 0;

    // Nothing when the secret could not be protected.
    virtual std::optional<QByteArray> protect(const QString& secret) = 0;

    // Nothing when the value cannot be unprotected (another user, a wiped keyring, garbage).
    virtual std::optional<QString> unprotect(const QByteArray& protectedValue) = 0;
};

} // namespace qovane
