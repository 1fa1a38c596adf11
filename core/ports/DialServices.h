#pragma once

#include <QCoroTask>

namespace qovane {

class Scheduler;

// Where the system stands for dialling L2TP without IPsec.
enum class L2tpReadiness {
    Ready,        // nothing to prepare
    NeedsRestart, // the setting has to be made and the dial-up services restarted to read it
    Unsupported,  // the dial-up service is not there; L2TP cannot be dialled
    Unreadable,   // the setting holds a value of a kind the client does not know
};

// What L2TP without IPsec needs from the system around the dialler: a setting of the dial-up
// service, which takes effect once the services around it are restarted. Used on the interface
// thread only.
class DialServices {
public:
    virtual ~DialServices() = default;

    // Only reads; a missing setting is never created by asking.
    virtual L2tpReadiness l2tpReadiness() const = 0;
    // Records that L2TP goes without IPsec where the dial-up service keeps its settings already;
    // it takes effect with the next restart.
    virtual void allowL2tpWithoutIpSec() = 0;
    // Records the setting (creating the place it is kept in when missing) and restarts the
    // services that must read it. The task waits on `scheduler` between the steps, so everything
    // else runs meanwhile; when nothing can be restarted it ends at once.
    virtual QCoro::Task<> restartDialServices(Scheduler& scheduler) = 0;

    // At start-up: lets this process restart the services later; failures are not reported.
    virtual void enableServiceRestart() = 0;
};

} // namespace qovane
