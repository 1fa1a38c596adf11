#pragma once

#include "core/config/AppConfig.h"

#include <QString>

namespace qovane::service {

// The two values the client derives from name and password. The service keeps both next to
// the password hash, because the line list request carries only the view token and the
// line authorization carries the check code; both are computed when a password is set, so
// changing the protocol constants requires setting every password again.
QString viewToken(const QString& name, const QString& password, const ProtocolConstants& protocol);
QString checkCode(const QString& name, const QString& password, const ProtocolConstants& protocol);

} // namespace qovane::service
