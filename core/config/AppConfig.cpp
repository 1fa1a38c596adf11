/*
 * Formats endpoints as text; a host containing a colon, such as ::1 with port 8005, gives
 * "[::1]:8005".
 */
#include "core/config/AppConfig.h"

namespace qovane {

QString Endpoint::hostPort() const {
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

QString Endpoint::baseUrl() const {
    return scheme + QLatin1String("://") + hostPort();
}

} // namespace qovane
