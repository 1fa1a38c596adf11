#pragma once

#include "adapters/linux/DialSupport.h"
#include "core/ports/DialServices.h"

#include <QString>

namespace qovane {

// L2TP without IPsec needs no system parameter on Linux and no service restarted: it is ready
// when xl2tpd and pppd are installed and the kernel carries PPP and L2TP. It then reads as the
// parameter already set, so nothing is prepared; otherwise as the dial-up service not being
// installed, and what is missing is named on standard error.
class LinuxDialServices final : public DialServices {
public:
    LinuxDialServices() = default;
    explicit LinuxDialServices(PppPrograms programs) : programs_(std::move(programs)) {}

    std::optional<ProhibitIpSecValue> readProhibitIpSec() const override;
    bool writeProhibitIpSec(bool createParameters) override;
    std::vector<ProcessEntry> processes() const override;
    QString readProcessCommandLine(quint32 processId) const override;
    bool terminateProcess(quint32 processId) override;
    bool startService(const QString& name) override;
    void enableDebugPrivilege() override;

private:
    PppPrograms programs_;
};

} // namespace qovane
