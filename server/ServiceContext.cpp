/*
 * The default clock: reads the local date and time on every call.
 */
#include "server/ServiceContext.h"

namespace qovane::service {

ServiceClock systemClock() {
    return [] {
        return QDateTime::currentDateTime();
    };
}

} // namespace qovane::service
