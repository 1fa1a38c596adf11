#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace qovane {

// One process of a snapshot of the system's processes.
struct ProcessEntry {
    quint32 id = 0;
    QString executableName; // "svchost.exe", without a folder
};

// Whether a process is the service host that runs the network services (the dial-up service
// among them): the service host's program in any letter case, started for a service group whose
// name begins with "netsvc" exactly as written.
bool isNetworkServiceHost(const QString& executableName, const QString& commandLine);

// The first network service host in the processes' order. Command lines are read only for
// processes of the service host's program, since reading one is slow and needs rights.
std::optional<quint32> firstNetworkServiceHost(const std::vector<ProcessEntry>& processes,
                                               const std::function<QString(quint32)>& commandLineOf);

// The command line another process of this machine was started with; empty when it cannot be
// read (the process is gone, or this process lacks the right to look into it).
QString readProcessCommandLine(quint32 processId);

// The steps of a restart of the dial-up services that act on the system. Failures are not
// reported: a restart does what it can.
class ServiceControl {
public:
    virtual ~ServiceControl() = default;

    virtual std::optional<quint32> findNetworkServiceHost() = 0;
    virtual void endProcess(quint32 processId) = 0;
    // Starting a service that runs already, is disabled or is missing does nothing.
    virtual void startService(const QString& name) = 0;
    // Lets this process open the service hosts, which run as the system's own account.
    virtual void enableDebugPrivilege() = 0;
};

// The steps through the process snapshot, the service control manager and the process token.
class WinServiceControl final : public ServiceControl {
public:
    std::optional<quint32> findNetworkServiceHost() override;
    void endProcess(quint32 processId) override;
    void startService(const QString& name) override;
    void enableDebugPrivilege() override;
};

} // namespace qovane
