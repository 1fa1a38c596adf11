/*
 * Each operation is one helper call answering with a single bool; no answer gives false, so a
 * failed blocked() reports IPv6 as not blocked.
 */
#include "adapters/dbus/DbusIpv6Blocker.h"

#include "adapters/dbus/HelperConnection.h"

namespace qovane {

bool DbusIpv6Blocker::block() {
    return firstValue<bool>(helper_->call("BlockIpv6")).value_or(false);
}

bool DbusIpv6Blocker::unblock() {
    return firstValue<bool>(helper_->call("UnblockIpv6")).value_or(false);
}

bool DbusIpv6Blocker::blocked() const {
    return firstValue<bool>(helper_->call("Ipv6Blocked")).value_or(false);
}

} // namespace qovane
