#include "server/SignInBrake.h"

#include <QCryptographicHash>

#include <algorithm>

namespace qovane::service {

SignInBrake::Key SignInBrake::keyOf(const QString& address, const QString& account) {
    return {address, QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha256)};
}

bool SignInBrake::admit(const QString& address, const QString& account, qint64 nowMs, int limit, qint64 brakeMs) {
    const Key key = keyOf(address, account);
    std::lock_guard guard(mutex_);
    auto found = records_.find(key);
    if (found != records_.end() && nowMs < found->second.brakedUntilMs)
        return false;
    if (found == records_.end()) {
        makeRoom(nowMs);
        found = records_.emplace(key, Record{}).first;
    }
    Record& record = found->second;
    // Failures further apart than the brake time are not a run of guesses.
    if (nowMs - record.lastFailureMs > brakeMs)
        record.failures = 0;
    record.lastFailureMs = nowMs;
    if (++record.failures >= limit) {
        record.failures = 0;
        record.brakedUntilMs = nowMs + brakeMs;
    }
    record.forgetAfterMs = std::max(record.brakedUntilMs, nowMs + brakeMs);
    return true;
}

void SignInBrake::recordSuccess(const QString& address, const QString& account) {
    const Key key = keyOf(address, account);
    std::lock_guard guard(mutex_);
    records_.erase(key);
}

std::size_t SignInBrake::trackedPairs() const {
    std::lock_guard guard(mutex_);
    return records_.size();
}

// A linear pass, only when the table is full: an attacker filling it pays one pass per new
// pair, and legitimate traffic never gets there.
void SignInBrake::makeRoom(qint64 nowMs) {
    if (records_.size() < capacity_)
        return;
    std::erase_if(records_, [nowMs](const auto& entry) { return entry.second.forgetAfterMs <= nowMs; });
    if (records_.size() < capacity_)
        return;
    // Pairs under a brake go last, so flooding the table with new names does not lift one.
    const auto stalest = std::min_element(records_.begin(), records_.end(), [nowMs](const auto& a, const auto& b) {
        return std::pair(nowMs < a.second.brakedUntilMs, a.second.forgetAfterMs) <
               std::pair(nowMs < b.second.brakedUntilMs, b.second.forgetAfterMs);
    });
    records_.erase(stalest);
}

} // namespace qovane::service
