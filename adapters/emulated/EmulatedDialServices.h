#pragma once

#include "core/ports/DialServices.h"

#include <QString>
#include <QStringList>

namespace qovane {

// The dial-up service's surroundings from a scenario INI text's "[dial_services]" section:
//   parameters = present | missing   (missing: the dial-up service is not installed)
//   prohibit_ipsec =                 (empty: no value; a number; "text": a value of another type)
//   netsvc_host = yes | no           (whether a service host runs the network services)
// Ended processes, started services and written values are kept for tests to look at.
class EmulatedDialServices final : public DialServices {
public:
    explicit EmulatedDialServices(const QString& scenarioIni = {});

    std::optional<ProhibitIpSecValue> readProhibitIpSec() const override;
    bool writeProhibitIpSec(bool createParameters) override;
    std::vector<ProcessEntry> processes() const override;
    QString readProcessCommandLine(quint32 processId) const override;
    bool terminateProcess(quint32 processId) override;
    bool startService(const QString& name) override;
    void enableDebugPrivilege() override { debugPrivilegeEnabled_ = true; }

    bool parametersPresent() const { return parametersPresent_; }
    const ProhibitIpSecValue& prohibitIpSec() const { return prohibitIpSec_; }
    const std::vector<quint32>& terminated() const { return terminated_; }
    const QStringList& startedServices() const { return startedServices_; }
    bool debugPrivilegeEnabled() const { return debugPrivilegeEnabled_; }

private:
    struct Process {
        ProcessEntry entry;
        QString commandLine;
    };

    bool parametersPresent_ = true;
    ProhibitIpSecValue prohibitIpSec_;
    std::vector<Process> processes_;
    std::vector<quint32> terminated_;
    QStringList startedServices_;
    bool debugPrivilegeEnabled_ = false;
};

} // namespace qovane
