#pragma once

#include "core/ports/RouteTable.h"

#include <memory>
#include <vector>

namespace qovane {

class HelperConnection;

// What qovane-helper keeps of this client's run beyond single changes: whether the lockout is
// to outlive a run that ends without its exit path, the lockout such a run left, and the end
// of a clean exit.
class HelperSession {
public:
    explicit HelperSession(std::shared_ptr<const HelperConnection> helper) : helper_(std::move(helper)) {}

    // The user's lockout setting, as loaded or saved. False when the helper did not take it.
    bool keepLockout(bool keep);
    // The default routes a run of this user left deleted, its lockout kept; from now on this
    // run's to put back. Empty when nothing was kept or the helper did not answer.
    std::vector<ForwardRow> takeKeptLockout();
    // After the exit path: what the exit left stays as it is.
    void finish();

private:
    std::shared_ptr<const HelperConnection> helper_;
};

} // namespace qovane
