#pragma once

#include "platform/DnsConfig.h"
#include "platform/RouteTable.h"

#include <memory>

namespace qovane {

struct AppConfig;

// The routing table and DNS settings the client changes: the machine's own (native) or an
// in-process emulation started from the scenario file, as the configuration chooses.
struct NetworkAdapters {
    std::unique_ptr<RouteTable> routes;
    std::unique_ptr<DnsConfig> dns;
};

NetworkAdapters makeNetworkAdapters(const AppConfig& config);

} // namespace qovane
