#include "adapters/dbus/DbusDialServices.h"

#include "adapters/dbus/HelperConnection.h"

namespace qovane {

L2tpReadiness DbusDialServices::l2tpReadiness() const {
    const auto answer = firstValue<quint32>(helper_->call("L2tpReadiness"));
    if (!answer)
        return L2tpReadiness::Unsupported;
    // On the wire in the order the enumeration declares them.
    switch (*answer) {
    case 0:
        return L2tpReadiness::Ready;
    case 1:
        return L2tpReadiness::NeedsRestart;
    case 2:
        return L2tpReadiness::Unsupported;
    default:
        return L2tpReadiness::Unreadable;
    }
}

} // namespace qovane
