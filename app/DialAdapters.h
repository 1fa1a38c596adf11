#pragma once

#include "core/ports/BrowserCleaner.h"
#include "core/ports/DialServices.h"
#include "core/ports/Dialer.h"
#include "engine/network/TunnelRoutes.h"

#include <memory>

namespace qovane {

struct AppConfig;
class Ipv6Guard;
struct NetworkAdapters;
class Scheduler;

// The dial-up networking, the services around it and the browser cleaning the connection
// engine uses. Natively, Windows dials through RAS; on Linux pppd dials (through qovane-helper
// for a client without root) and the session's routes follow its tunnel. The emulated lines
// bring their VPN adapter into the emulated route table as real tunnels do. The desktop user's
// browsers are cleaned only with the native network.
struct DialAdapters {
    std::unique_ptr<TunnelRoutes> tunnelRoutes; // pppd dialling in the client only
    std::unique_ptr<Dialer> dialer;
    std::unique_ptr<DialServices> services;
    std::unique_ptr<BrowserCleaner> browserCleaner;
};

DialAdapters makeDialAdapters(const AppConfig& config, Scheduler& scheduler, NetworkAdapters& network, Ipv6Guard& ipv6);

} // namespace qovane
