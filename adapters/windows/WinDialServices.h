#pragma once

#include "adapters/windows/ServiceRestart.h"
#include "core/ports/DialServices.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qovane {

// Where the dial-up service keeps its parameters.
struct DialServiceParameters {
    enum class Root { LocalMachine, CurrentUser };
    Root root = Root::LocalMachine;
    QString path = QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters");
};

// L2TP without IPsec on Windows: the dial-up service dials it once its "ProhibitIpSec"
// parameter is the number 1, read when the service starts. The setting is kept after the client
// ends. A restart ends the service host of the network services and starts the dial-up services
// again, which needs administrator rights and the debug privilege (see enableServiceRestart()).
//
// The parameters' place and the restart's system steps can be replaced, so tests use a key of
// their own and touch no service.
class WinDialServices final : public DialServices {
public:
    static constexpr int serviceStartPauseMs = 1000;
    static constexpr int settlePauseMs = 10000;

    explicit WinDialServices(DialServiceParameters parameters = {}, std::unique_ptr<ServiceControl> control = nullptr);
    ~WinDialServices() override;

    // Unsupported when the parameters' key cannot be opened for reading and writing (the
    // dial-up service is missing, or this process may not change it).
    L2tpReadiness l2tpReadiness() const override;
    void allowL2tpWithoutIpSec() override;
    QCoro::Task<> restartDialServices(Scheduler& scheduler) override;
    void enableServiceRestart() override;

    // Started in this order, each twice: the second start catches a service that was still
    // stopping at the first.
    static const QStringList& restartedServices();

private:
    void writeProhibitIpSec(bool createParameters);

    DialServiceParameters parameters_;
    std::unique_ptr<ServiceControl> control_;
    // A restart still pausing when these services are gone must not touch them.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace qovane
