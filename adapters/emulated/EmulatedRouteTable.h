#pragma once

#include "core/ports/RouteTable.h"

#include <QString>

#include <functional>
#include <vector>

namespace qovane {

// An IPv4 routing table in memory, with the neighbour table and adapters that go with it. The
// forward table stays sorted the way the system lists it, so the order that the engine sees
// follows from the rows alone.
class EmulatedRouteTable : public RouteTable {
public:
    static constexpr quint32 lanIndex = 2;

    // One LAN adapter (index 2) from a scenario file's [lan] section: "adapter" (default
    // "eth0"), "address" ("192.0.2.2"), "gateway" ("192.0.2.1") and "mac"
    // ("52-54-00-12-34-56"). It has a default route via the gateway, an on-link route for its
    // /24 and the gateway among its neighbours.
    static EmulatedRouteTable fromScenario(const QString& iniText);

    std::optional<std::vector<ForwardRow>> forwardTable() const override;
    std::optional<std::vector<NeighbourRow>> neighbourTable() const override;
    std::vector<AdapterInfo> adapters() const override { return adapters_; }
    // Refuses a route that exists already with the same destination, mask, next hop and
    // interface, as the system does.
    bool createRoute(const ForwardRow& row) override;
    bool deleteRoute(const ForwardRow& row) override;

    // A dial-up adapter as a connection brings it: its own default route through its address,
    // behind the LAN's in the table's order. Answers the new adapter's index.
    quint32 addVpnAdapter(const QString& name, const QString& address);
    // Takes the adapter's routes and neighbours with it; false when there is no such adapter.
    bool removeVpnAdapter(const QString& name);

    // Test hooks. They act whether or not the tables can be read.
    void setForwardTableReadable(bool readable) { forwardReadable_ = readable; }
    void setNeighbourTableReadable(bool readable) { neighbourReadable_ = readable; }
    void addAdapter(const AdapterInfo& adapter) { adapters_.push_back(adapter); }
    void addRow(const ForwardRow& row);
    // Every row for which the test answers true; answers how many went.
    std::size_t removeRows(const std::function<bool(const ForwardRow&)>& matches);
    void addNeighbour(const NeighbourRow& row) { neighbours_.push_back(row); }
    const std::vector<ForwardRow>& rows() const { return rows_; }
    const std::vector<NeighbourRow>& neighbours() const { return neighbours_; }

private:
    std::vector<ForwardRow> rows_;
    std::vector<NeighbourRow> neighbours_;
    std::vector<AdapterInfo> adapters_;
    bool forwardReadable_ = true;
    bool neighbourReadable_ = true;
};

} // namespace qovane
