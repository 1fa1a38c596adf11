#pragma once

#include "core/ports/RouteTable.h"

#include <memory>

namespace qovane {

class HelperConnection;

// The routing table of a client that runs as the desktop user: reading the tables needs no
// privilege, so it stays in the client (the reader), while each route created or deleted is
// asked of qovane-helper. A call the helper refuses, or cannot take, reads as a refused write.
class DbusRouteTable final : public RouteTable {
public:
    DbusRouteTable(std::shared_ptr<const HelperConnection> helper, std::unique_ptr<RouteTable> reader)
        : helper_(std::move(helper)), reader_(std::move(reader)) {}

    std::optional<std::vector<ForwardRow>> forwardTable() const override { return reader_->forwardTable(); }
    std::optional<std::vector<NeighbourRow>> neighbourTable() const override { return reader_->neighbourTable(); }
    std::vector<AdapterInfo> adapters() const override { return reader_->adapters(); }

    bool createRoute(const ForwardRow& row) override;
    bool deleteRoute(const ForwardRow& row) override;

private:
    std::shared_ptr<const HelperConnection> helper_;
    std::unique_ptr<RouteTable> reader_;
};

} // namespace qovane
