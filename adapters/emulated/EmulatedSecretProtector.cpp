/*
 * Stores secrets in a hash keyed by a numbered reference text; each coroutine answers at once.
 */
#include "adapters/emulated/EmulatedSecretProtector.h"

namespace qovane {

QCoro::Task<bool> EmulatedSecretProtector::isAvailable() {
    co_return available_;
}

QCoro::Task<std::optional<QByteArray>> EmulatedSecretProtector::protect(QString secret) {
    if (!available_)
        co_return std::nullopt;
    // Nothing is ever removed, so size() + 1 gives each protect a new reference.
    const QByteArray reference = "emulated-secret:" + QByteArray::number(secrets_.size() + 1);
    secrets_.insert(reference, secret);
    co_return reference;
}

QCoro::Task<std::optional<QString>> EmulatedSecretProtector::unprotect(QByteArray protectedValue) {
    const auto found = secrets_.constFind(protectedValue);
    // While unavailable, stored secrets stay hidden as well, until setAvailable(true).
    if (!available_ || found == secrets_.constEnd())
        co_return std::nullopt;
    co_return *found;
}

} // namespace qovane
