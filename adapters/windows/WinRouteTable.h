#pragma once

#include "core/ports/RouteTable.h"

namespace qovane {

// The machine's IPv4 routing through IP Helper: the forward table (GetIpForwardTable, sorted),
// the ARP table (GetIpNetTable), the adapters (GetAdaptersInfo, which leaves out loopback) and
// route creation and deletion with whole forward rows. Every call asks the system anew.
class WinRouteTable : public RouteTable {
public:
    std::optional<std::vector<ForwardRow>> forwardTable() const override;
    std::optional<std::vector<NeighbourRow>> neighbourTable() const override;
    std::vector<AdapterInfo> adapters() const override;

    // The row goes to CreateIpForwardEntry as given, except that a row naming an interface that
    // does not exist goes out on the interface that reaches its next hop (GetBestInterface).
    // The system refuses a row whose protocol is not network management (3), and on Vista and
    // later one whose metric1 is below the interface's metric.
    bool createRoute(const ForwardRow& row) override;
    // DeleteIpForwardEntry matches destination, mask, next hop and interface.
    bool deleteRoute(const ForwardRow& row) override;
};

} // namespace qovane
