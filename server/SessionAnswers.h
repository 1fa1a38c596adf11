#pragma once

#include "protocol/WireText.h"
#include "server/ServiceContext.h"

#include <QString>

namespace qovane::service {

// Status report: records it, then answers the expiry token, the used-up token or the limit
// token when the session should end, else "ok". Reports for unknown accounts, or with an
// oversized field (see FieldLimits.h), are not kept and answered "ok".
QString answerStatusReport(ServiceContext& context, const FormFields& fields);

// Session end: records the final figures, withdraws the dial credentials issued for the
// session from the PPP servers, and answers "ok". A report with an oversized field is not
// recorded.
QString answerSessionEnd(ServiceContext& context, const FormFields& fields);

} // namespace qovane::service
