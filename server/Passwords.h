#pragma once

#include <QString>

namespace qovane::service {

// A stored secret (account or card password): PBKDF2-SHA256 of its UTF-8 bytes with a random
// salt, both as hexadecimal text. The iteration count is kept with each record so it can be
// raised later without invalidating existing ones.
struct PasswordRecord {
    QString hashHex;
    QString saltHex;
    int iterations = 0;
};

// Modest on purpose: every sign-in pays for it, and so does every test.
inline constexpr int defaultPasswordIterations = 5000;

PasswordRecord hashPassword(const QString& password, int iterations = defaultPasswordIterations);

// Compares in time independent of where the digests differ.
bool passwordMatches(const PasswordRecord& record, const QString& password);

// Letters and digits from the system's secure random source.
QString randomPassword(int length);

} // namespace qovane::service
