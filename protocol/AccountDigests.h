#pragma once

#include "core/config/AppConfig.h"

#include <QString>

namespace qovane {

// What the client derives from an account's name and password; the service derives the same
// from its own copy, so the words and counts come from the shared protocol constants.
struct AccountDigests {
    QString userDigest;     // md5(md5(name) + user digest word)
    QString passwordDigest; // md5(md5(password) + password digest word)
    QString viewToken;      // 8 hex digits sent with every line list request
};

AccountDigests makeAccountDigests(const QString& userName, const QString& password, const ProtocolConstants& constants);

// The two seeds made once per session, and the check code of the line authorization request
// made from them; the code depends on the account alone.
struct CheckSeeds {
    QString seedA;
    QString seedB;
};

CheckSeeds makeCheckSeeds(const QString& userDigest, const QString& passwordDigest, const ProtocolConstants& constants);
QString makeCheckCode(const CheckSeeds& seeds, const ProtocolConstants& constants);

} // namespace qovane
