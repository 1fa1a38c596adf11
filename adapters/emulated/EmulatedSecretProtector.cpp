#include "adapters/emulated/EmulatedSecretProtector.h"

namespace qovane {

std::optional<QByteArray> EmulatedSecretProtector::protect(const QString& secret) {
    if (!available_)
        return std::nullopt;
    const QByteArray reference = "emulated-secret:" + QByteArray::number(secrets_.size() + 1);
    secrets_.insert(reference, secret);
    return reference;
}

std::optional<QString> EmulatedSecretProtector::unprotect(const QByteArray& protectedValue) {
    const auto found = secrets_.constFind(protectedValue);
    if (!available_ || found == secrets_.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace qovane
