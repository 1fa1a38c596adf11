#pragma once

#include "server/AccountStore.h"

#include <QDate>
#include <QString>

namespace qovane::service {

// An account is usable through its expiry day.
bool isExpired(const Account& account, const QDate& today);

// A test account with no minutes at all counts as used up from the start.
bool isUsedUp(const Account& account, qint64 usedOnlineMs);

// Self-registered names are ASCII letters and digits, so they survive every character set
// the client might use and the issued dial names built from them.
bool isAcceptableNewName(const QString& name);

inline constexpr int minimumPasswordLength = 6;

// What a self-registered account gets before it is topped up.
inline constexpr int registrationTestMinutes = 60;
inline constexpr int registrationDays = 1;
inline constexpr int registrationOnlineLimit = 1;

} // namespace qovane::service
