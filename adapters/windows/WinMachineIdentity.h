#pragma once

#include "adapters/windows/WinRouteTable.h"
#include "core/ports/MachineIdentity.h"

#include <QList>

// winsock2 must come before windows.h wherever both end up in one file.
#include <winsock2.h>

#include <windows.h>

namespace qovane {

// What the registration form tells about this computer, from Windows' own sources: the product
// name in the registry, the NetBIOS computer name, the user of the access token, and the
// adapter whose gateway is the next hop of the first route of the forward table.
class WinMachineIdentity : public MachineIdentity {
public:
    // Routes and adapters come from the given table (tests hand in their own), else from IP
    // Helper.
    explicit WinMachineIdentity(const RouteTable* routes = nullptr);

    QString osProductName() const override;
    QString computerName() const override;
    // The thread's token when it impersonates, else the process's.
    QString currentUserSid() const override;
    QString gatewayAdapterMac() const override;

    // The product name, a space and the bitness of the system: "(64)" for the 64-bit
    // architectures GetNativeSystemInfo names, "(32)" for any other.
    static QString productNameWithBitness(const QString& productName, WORD nativeArchitecture);

    // "S-1-", the authority (decimal, or "0x" and twelve hexadecimal digits when either of its
    // two high bytes is set), then each sub-authority in decimal.
    static QString sidText(const SID_IDENTIFIER_AUTHORITY& authority, const QList<DWORD>& subAuthorities);

private:
    WinRouteTable systemRoutes_;
    const RouteTable& routes_;
};

} // namespace qovane
