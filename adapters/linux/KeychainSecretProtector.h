#pragma once

#include "core/ports/SecretProtector.h"

#include <optional>

namespace qovane {

// Keeps the secret in the desktop user's keyring (the Secret Service, through QtKeychain);
// the protected value stored in the settings is only the secret's key in the keyring.
class KeychainSecretProtector : public SecretProtector {
public:
    // Asks the keyring whether it answers at all the first time it is needed, and remembers.
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<std::optional<QByteArray>> protect(QString secret) override;
    QCoro::Task<std::optional<QString>> unprotect(QByteArray protectedValue) override;

private:
    std::optional<bool> available_;
};

} // namespace qovane
