#include "adapters/dbus/HelperSession.h"

#include "adapters/dbus/HelperConnection.h"
#include "adapters/dbus/HelperWire.h"

namespace qovane {

bool HelperSession::keepLockout(bool keep) {
    // KeepLockout answers with nothing, so success is only that an answer of the empty signature
    // came back.
    return helper_->call("KeepLockout", {keep}).has_value();
}

std::vector<ForwardRow> HelperSession::takeKeptLockout() {
    const auto rows = firstValue<QList<ForwardRow>>(helper_->call("TakeKeptLockout"));
    if (!rows)
        return {};
    return {rows->begin(), rows->end()};
}

void HelperSession::finish() {
    // The answer is ignored; a failure has already been told on standard error by
    // HelperConnection.
    helper_->call("Finish");
}

} // namespace qovane
