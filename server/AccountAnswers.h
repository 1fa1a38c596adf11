#pragma once

#include "protocol/WireText.h"
#include "server/ServiceContext.h"

#include <QString>

namespace qovane::service {

// The sign-in scripts come in a Chinese and an English variant; only the generated account
// text differs between them.
enum class AnswerLanguage { Chinese, English };

// Every answer that checks a password refuses it, as a wrong one, while the client's address
// is braked for the account (see SignInBrake and the signin-* settings). Each answer refuses a
// request with an oversized field (see FieldLimits.h) as it refuses a wrong account, or for a
// registration an unacceptable one.

// Sign-in (UserID, Upassword): "error", "expire", "useup", or the account text.
QString answerUserCheck(ServiceContext& context, const FormFields& fields, const QString& clientAddress,
                        AnswerLanguage language);

// Self-registration: "1" closed, "2" name taken, "0" unacceptable name or password, "ok".
QString answerRegistration(ServiceContext& context, const FormFields& fields);

// Top-up with a card: "1" bad account, "2" unusable card, "3" card expired, "ok".
QString answerTopUp(ServiceContext& context, const FormFields& fields, const QString& clientAddress);

// Password change: "1" bad account, "0" unacceptable new password, "ok".
QString answerPasswordChange(ServiceContext& context, const FormFields& fields, const QString& clientAddress);

} // namespace qovane::service
