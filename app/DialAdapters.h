#pragma once

#include "platform/BrowserCleaner.h"
#include "platform/DialServices.h"
#include "platform/Dialer.h"

#include <memory>

namespace qovane {

struct AppConfig;
class RouteTable;
class Scheduler;

// The dial-up networking, the services around it and the browser cleaning the connection
// engine uses. Only the emulation exists for dialling; its lines bring their VPN adapter into
// the emulated route table as real tunnels do. The desktop user's browsers are cleaned only
// with the native network.
struct DialAdapters {
    std::unique_ptr<Dialer> dialer;
    std::unique_ptr<DialServices> services;
    std::unique_ptr<BrowserCleaner> browserCleaner;
};

DialAdapters makeDialAdapters(const AppConfig& config, Scheduler& scheduler, RouteTable& routes);

} // namespace qovane
