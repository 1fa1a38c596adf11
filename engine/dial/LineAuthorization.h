#pragma once

#include "core/config/AppConfig.h"

#include <QString>

namespace qovane {

// The user name and password a line is dialled with, and whether the service tracks the
// session (online reports and the session end report run only for issued credentials).
struct DialCredentials {
    QString user;
    QString password;
    bool statusReportOff = true;

    bool operator==(const DialCredentials&) const = default;
};

// Reads a non-empty answer of the line authorization request. The service answers the
// own-credentials token; or an issued user name, the credentials separator and an issued
// password; or anything, the user separator and an issued user name for the account's own
// password. Issued names are Base64 twice over. An answer of no known form yields an empty
// user name, which the caller reports.
DialCredentials readAuthorizationAnswer(const QString& answer, const QString& accountUser,
                                        const QString& accountPassword, const ProtocolConstants& protocol);

} // namespace qovane
