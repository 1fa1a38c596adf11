/*
 * Only writing goes to the helper; no answer reads as a refused write, false.
 */
#include "adapters/dbus/DbusDnsConfig.h"

#include "adapters/dbus/HelperConnection.h"

namespace qovane {

bool DbusDnsConfig::setNameServer(const QString& adapter, const QString& servers) {
    return firstValue<bool>(helper_->call("SetNameServer", {adapter, servers})).value_or(false);
}

} // namespace qovane
