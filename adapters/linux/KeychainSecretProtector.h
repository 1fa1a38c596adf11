#pragma once

#include "core/ports/SecretProtector.h"

namespace qovane {

// Keeps the secret in the desktop user's keyring (the Secret Service, through QtKeychain);
// the protected value stored in the settings is only the secret's key in the keyring.
class KeychainSecretProtector : public SecretProtector {
public:
    // Asks the keyring once whether it answers at all.
    KeychainSecretProtector();

    bool isAvailable() const override { return available_; }
    std::optional<QByteArray> protect(const QString& secret) override;
    std::optional<QString> unprotect(const QByteArray& protectedValue) override;

private:
    bool available_ = false;
};

} // namespace qovane
