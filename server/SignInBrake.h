#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <map>
#include <mutex>
#include <utility>

namespace qovane::service {

// Remembers wrong passwords per client address and account name, so that after `limit` of them
// within `brakeMs` of each other the account check refuses that pair for `brakeMs` without
// looking at the password: guessing from one address then costs the brake time per few tries.
// Kept in memory only; at most `capacity` pairs are tracked, the stalest forgotten first, so
// an attacker cycling through names or addresses cannot make it grow.
//
//     if (!brake.admit(address, name, nowMs, limit, brakeMs))
//         return refusal;               // braked: the password is not looked at
//     if (passwordMatches(...))
//         brake.recordSuccess(address, name);
class SignInBrake {
public:
    static constexpr std::size_t defaultCapacity = 4096;

    SignInBrake() = default;
    explicit SignInBrake(std::size_t capacity) : capacity_(capacity) {}
    SignInBrake(const SignInBrake&) = delete;
    SignInBrake& operator=(const SignInBrake&) = delete;

    // False while the pair is braked. Otherwise the attempt counts as a wrong password until
    // recordSuccess says it was not: counted up front, guesses sent in parallel cannot all
    // pass the check before the first of them is known to be wrong.
    bool admit(const QString& address, const QString& account, qint64 nowMs, int limit, qint64 brakeMs);
    void recordSuccess(const QString& address, const QString& account);

    std::size_t trackedPairs() const;

private:
    // The account name is kept as a digest: names are as long as the request allows.
    using Key = std::pair<QString, QByteArray>;
    struct Record {
        int failures = 0;
        qint64 lastFailureMs = 0;
        qint64 brakedUntilMs = 0;
        qint64 forgetAfterMs = 0;
    };

    static Key keyOf(const QString& address, const QString& account);
    void makeRoom(qint64 nowMs);

    const std::size_t capacity_ = defaultCapacity;
    mutable std::mutex mutex_;
    std::map<Key, Record> records_;
};

} // namespace qovane::service
