#pragma once

#include "core/ports/DialServices.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace qovane {

// The dial-up service's "ProhibitIpSec" parameter as stored.
struct ProhibitIpSecValue {
    enum class Kind { Missing, Number, OtherType };
    Kind kind = Kind::Missing;
    quint32 number = 0; // only for Kind::Number
};

// The dial-up service's surroundings from a scenario INI text's "[dial_services]" section:
//   parameters = present | missing   (missing: the dial-up service is not installed)
//   prohibit_ipsec =                 (empty: no value; a number; "text": a value of another type)
//   netsvc_host = yes | no           (whether a service host runs the network services)
// L2TP goes without IPsec once "ProhibitIpSec" is 1; a restart ends the service host of the
// network services and starts the dial-up services again. Ended processes, started services and
// written values are kept for tests to look at.
class EmulatedDialServices final : public DialServices {
public:
    explicit EmulatedDialServices(const QString& scenarioIni = {});

    L2tpReadiness l2tpReadiness() const override;
    void allowL2tpWithoutIpSec() override { writeProhibitIpSec(false); }
    QCoro::Task<> restartDialServices(Scheduler& scheduler) override;
    void enableServiceRestart() override { debugPrivilegeEnabled_ = true; }

    bool parametersPresent() const { return parametersPresent_; }
    const ProhibitIpSecValue& prohibitIpSec() const { return prohibitIpSec_; }
    const std::vector<quint32>& terminated() const { return terminated_; }
    const QStringList& startedServices() const { return startedServices_; }
    bool debugPrivilegeEnabled() const { return debugPrivilegeEnabled_; }

private:
    struct Process {
        quint32 id = 0;
        QString executableName;
        QString commandLine;
    };

    // Sets the parameter to 1; with createParameters the parameters are created when missing.
    void writeProhibitIpSec(bool createParameters);

    bool parametersPresent_ = true;
    ProhibitIpSecValue prohibitIpSec_;
    std::vector<Process> processes_;
    std::vector<quint32> terminated_;
    QStringList startedServices_;
    bool debugPrivilegeEnabled_ = false;
    // A restart still waiting when these services are gone must not touch them.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace qovane
