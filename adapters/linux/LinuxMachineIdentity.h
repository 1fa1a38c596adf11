#pragma once

#include "core/ports/MachineIdentity.h"

namespace qovane {

// Reads what it reports from the usual Linux files below a root folder ("/" in the program,
// a prepared folder in tests): etc/os-release, etc/machine-id, proc/net/route, sys/class/net.
class LinuxMachineIdentity : public MachineIdentity {
public:
    explicit LinuxMachineIdentity(QString rootDir = QStringLiteral("/"), uint userId = currentUserId());

    QString osProductName() const override;
    QString computerName() const override;
    QString currentUserSid() const override;
    QString gatewayAdapterMac() const override;

    static uint currentUserId();

private:
    QString path(const QString& relative) const;

    QString rootDir_;
    uint userId_;
};

} // namespace qovane
