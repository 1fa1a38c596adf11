#pragma once

#include "core/ports/MachineIdentity.h"

namespace qovane::testing {

// A computer that always describes itself the same way, so posted forms can be compared.
class FixedIdentity : public MachineIdentity {
public:
    QString osProductName() const override { return QStringLiteral("Debian GNU/Linux 12 (64)"); }
    QString computerName() const override { return QStringLiteral("desk"); }
    QString currentUserSid() const override { return QStringLiteral("S-1-5-21-1-2-3-1000"); }
    QString gatewayAdapterMac() const override { return QStringLiteral("AA-BB-CC-00-11-22"); }
};

} // namespace qovane::testing
