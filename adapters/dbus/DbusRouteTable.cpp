/*
 * Each route change sends the whole ForwardRow as one D-Bus structure, marshalled in HelperWire; a
 * missing answer reads as false.
 */
#include "adapters/dbus/DbusRouteTable.h"

#include "adapters/dbus/HelperConnection.h"
#include "adapters/dbus/HelperWire.h"

namespace qovane {

bool DbusRouteTable::createRoute(const ForwardRow& row) {
    return firstValue<bool>(helper_->call("CreateRoute", {QVariant::fromValue(row)})).value_or(false);
}

bool DbusRouteTable::deleteRoute(const ForwardRow& row) {
    return firstValue<bool>(helper_->call("DeleteRoute", {QVariant::fromValue(row)})).value_or(false);
}

} // namespace qovane
