#pragma once

#include "core/ports/SecretProtector.h"

#include <optional>

namespace qovane {

// Protects the secret with the Windows data protection API bound to the signed-in user
// (CryptProtectData): the protected value is the encrypted blob itself, which only this user
// on this machine can open and which refuses to open once altered. Every answer is ready at
// once; nothing waits.
class DpapiSecretProtector : public SecretProtector {
public:
    // Tries one protection round the first time it is asked, and remembers: a profile without
    // its keys (a service account, a broken roaming profile) cannot protect anything.
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<std::optional<QByteArray>> protect(QString secret) override;
    QCoro::Task<std::optional<QString>> unprotect(QByteArray protectedValue) override;

private:
    static std::optional<QByteArray> protectNow(const QString& secret);
    static std::optional<QString> unprotectNow(const QByteArray& protectedValue);

    std::optional<bool> available_;
};

} // namespace qovane
