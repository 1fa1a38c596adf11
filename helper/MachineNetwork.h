#pragma once

#include "core/ports/DialServices.h"
#include "core/ports/Dialer.h"
#include "core/ports/DnsConfig.h"
#include "core/ports/Ipv6Blocker.h"
#include "core/ports/RouteTable.h"

#include <QString>

#include <functional>
#include <memory>

namespace qovane {

// What a dialer tells the session about a tunnel, so its routes follow the link.
struct TunnelLinkHooks {
    std::function<void(const QString& interfaceName, const QString& serverAddress)> linkUp;
    std::function<void(const QString& interfaceName)> linkDown;
};

// Makes one client session's own dialer; its dials are that client's alone. sessionId names
// the session (for private folders); the hooks lead to the session's tunnel routes.
using DialerFactory = std::function<std::unique_ptr<Dialer>(const QString& sessionId, TunnelLinkHooks hooks)>;

// The machine the helper changes on its clients' behalf: the real one, or an emulation in
// tests. Every session shares these; the helper keeps track of who changed what.
struct MachineNetwork {
    RouteTable& routes;
    DnsConfig& dns;
    Ipv6Blocker& ipv6;
    DialServices& dialServices;
    DialerFactory makeDialer;
};

} // namespace qovane
