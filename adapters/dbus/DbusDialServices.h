#pragma once

#include "core/ports/DialServices.h"

#include <memory>

namespace qovane {

class HelperConnection;

// L2TP's readiness as qovane-helper, which dials, sees it. Linux has no setting to make and no
// service to restart for L2TP without IPsec, so the rest does nothing.
class DbusDialServices final : public DialServices {
public:
    explicit DbusDialServices(std::shared_ptr<const HelperConnection> helper) : helper_(std::move(helper)) {}

    // Unsupported when the helper cannot be asked: it could not dial either.
    L2tpReadiness l2tpReadiness() const override;
    void allowL2tpWithoutIpSec() override {}
    QCoro::Task<> restartDialServices(Scheduler&) override { co_return; }
    void enableServiceRestart() override {}

private:
    std::shared_ptr<const HelperConnection> helper_;
};

} // namespace qovane
