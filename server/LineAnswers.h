#pragma once

#include "protocol/WireText.h"
#include "server/ServiceContext.h"

#include <QString>

namespace qovane::service {

// The version check record "CLIENT-BYPASS|VERSION-MODE-0-INTERVAL|MAIN|(DOWNLOAD)|0".
QString answerVersionCheck(ServiceContext& context, const QString& clientAddress);

// The line list for viewuser when viewstr is that user's view token; otherwise nothing, so a
// stranger cannot tell a wrong token from an empty list. A query with an oversized field (see
// FieldLimits.h) gets nothing either.
QString answerLineList(ServiceContext& context, const FormFields& query);

// Line authorization (serverip, username, Upassword, checkcode): "error" or how to dial; an
// oversized field is an "error".
QString answerLineAuthorization(ServiceContext& context, const FormFields& fields);

// The dial name issued for an account: "qv" and the name, or for a name the dial-up link
// could not carry (not ASCII letters and digits) "qv" and part of its digest.
QString issuedUserName(const QString& accountName);

} // namespace qovane::service
