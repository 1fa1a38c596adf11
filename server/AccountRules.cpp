/*
 * Applies pure rules to accounts: expiry against today's date, test time against the online
 * milliseconds used, and the character rule for self-registered names.
 */
#include "server/AccountRules.h"

namespace qovane::service {

bool isExpired(const Account& account, const QDate& today) {
    // A missing or unparsable expiry counts as expired. An account whose expiry is today is not
    // expired.
    return !account.expires.isValid() || account.expires < today;
}

bool isUsedUp(const Account& account, qint64 usedOnlineMs) {
    if (!account.testMinutes)
        return false;
    // Each minute is 60000 ms, so 60 test minutes are used up at 3600000 ms.
    return *account.testMinutes <= 0 || usedOnlineMs >= qint64(*account.testMinutes) * 60000;
}

bool isAcceptableNewName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        // Checks UTF-16 code units, so any non-ASCII letter fails.
        const char16_t u = c.unicode();
        const bool asciiLetterOrDigit =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!asciiLetterOrDigit)
            return false;
    }
    return true;
}

} // namespace qovane::service
