#pragma once

#include "core/ports/RouteTable.h"

namespace qovane {

// The IPv4 routing of the network namespace the calling thread is in, read and changed through
// rtnetlink. Each call opens its own netlink socket, so an object is not tied to a namespace.
class NetlinkRouteTable : public RouteTable {
public:
    std::optional<std::vector<ForwardRow>> forwardTable() const override;
    std::optional<std::vector<NeighbourRow>> neighbourTable() const override;
    // Every link but loopback, by index. The gateway is that of the link's lowest-metric default
    // route.
    std::vector<AdapterInfo> adapters() const override;
    // A row whose interface does not exist (such as a "not found" index) goes out on the
    // interface the kernel would use to reach the row's next hop.
    bool createRoute(const ForwardRow& row) override;
    bool deleteRoute(const ForwardRow& row) override;
};

} // namespace qovane
