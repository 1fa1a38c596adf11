#pragma once

#include "adapters/linux/DialSupport.h"
#include "core/ports/DialServices.h"

namespace qovane {

// L2TP without IPsec needs no system setting on Linux and no service restarted: it is ready
// when xl2tpd and pppd are installed and the kernel carries PPP and L2TP, and unsupported
// otherwise, with what is missing named on standard error.
class LinuxDialServices final : public DialServices {
public:
    LinuxDialServices() = default;
    explicit LinuxDialServices(PppPrograms programs) : programs_(std::move(programs)) {}

    L2tpReadiness l2tpReadiness() const override;
    void allowL2tpWithoutIpSec() override {}
    QCoro::Task<> restartDialServices(Scheduler&) override { co_return; }
    void enableServiceRestart() override {}

private:
    PppPrograms programs_;
};

} // namespace qovane
