#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace qovane {

// The dial-up service's "ProhibitIpSec" parameter as stored.
struct ProhibitIpSecValue {
    enum class Kind { Missing, Number, OtherType };
    Kind kind = Kind::Missing;
    quint32 number = 0; // only for Kind::Number
};

struct ProcessEntry {
    quint32 id = 0;
    QString executableName;
};

// What L2TP without IPsec needs from the system around the dialler: the dial-up service's
// parameters, the service host that must be restarted for a changed parameter to take effect,
// and the services started again after it. Used on the interface thread only.
class DialServices {
public:
    virtual ~DialServices() = default;

    // Nothing when the dial-up service's parameters cannot be opened (the service is not
    // installed); they are never created by reading.
    virtual std::optional<ProhibitIpSecValue> readProhibitIpSec() const = 0;
    // Sets the parameter to 1; with createParameters the parameters are created when missing.
    // False when it could not be written.
    virtual bool writeProhibitIpSec(bool createParameters) = 0;

    // Running processes in the system's order; empty when they cannot be listed.
    virtual std::vector<ProcessEntry> processes() const = 0;
    // The process's command line, empty when it cannot be read.
    virtual QString readProcessCommandLine(quint32 processId) const = 0;
    virtual bool terminateProcess(quint32 processId) = 0;
    // False when the service did not start (running already, disabled or not present).
    virtual bool startService(const QString& name) = 0;

    // Lets this process end service hosts; failures are not reported.
    virtual void enableDebugPrivilege() = 0;
};

} // namespace qovane
