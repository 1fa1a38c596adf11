#pragma once

#include "protocol/WireText.h"
#include "server/ServiceContext.h"

#include <QString>

namespace qovane::service {

// Status report: records it, then answers the expiry token, the used-up token or the limit
// token when the session should end, else "ok". Reports for unknown accounts are not kept.
QString answerStatusReport(ServiceContext& context, const FormFields& fields);

// Session end: records the final figures, withdraws the dial credentials issued for the
// session from the PPP servers, and answers "ok".
QString answerSessionEnd(ServiceContext& context, const FormFields& fields);

} // namespace qovane::service
