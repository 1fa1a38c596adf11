#pragma once

#include "core/ports/SecretProtector.h"

#include <QHash>

namespace qovane {

// Keeps secrets in memory; the protected value is only a reference to them, like a keyring's.
class EmulatedSecretProtector : public SecretProtector {
public:
    bool isAvailable() const override { return available_; }
    std::optional<QByteArray> protect(const QString& secret) override;
    std::optional<QString> unprotect(const QByteArray& protectedValue) override;

    // A machine without protection: nothing can be protected or unprotected.
    void setAvailable(bool available) { available_ = available; }
    qsizetype storedSecrets() const { return secrets_.size(); }

private:
    bool available_ = true;
    QHash<QByteArray, QString> secrets_;
};

} // namespace qovane
