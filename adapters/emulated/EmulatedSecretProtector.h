#pragma once

#include "core/ports/SecretProtector.h"

#include <QHash>

namespace qovane {

// Keeps secrets in memory; the protected value is only a reference to them, like a keyring's.
class EmulatedSecretProtector : public SecretProtector {
public:
    // Answers at once, so a sign-in in a test never waits for the keyring.
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<std::optional<QByteArray>> protect(QString secret) override;
    QCoro::Task<std::optional<QString>> unprotect(QByteArray protectedValue) override;

    // A machine without protection: nothing can be protected or unprotected.
    void setAvailable(bool available) { available_ = available; }
    qsizetype storedSecrets() const { return secrets_.size(); }

private:
    bool available_ = true;
    QHash<QByteArray, QString> secrets_;
};

} // namespace qovane
