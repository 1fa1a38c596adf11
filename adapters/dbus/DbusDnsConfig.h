#pragma once

#include "core/ports/DnsConfig.h"

#include <memory>

namespace qovane {

class HelperConnection;

// The DNS settings of a client that runs as the desktop user: the values are read in the
// client (the reader), and only writing an adapter's servers is asked of qovane-helper.
class DbusDnsConfig final : public DnsConfig {
public:
    DbusDnsConfig(std::shared_ptr<const HelperConnection> helper, std::unique_ptr<DnsConfig> reader)
        : helper_(std::move(helper)), reader_(std::move(reader)) {}

    std::optional<QString> nameServer(const QString& adapter) const override { return reader_->nameServer(adapter); }
    std::optional<QString> dhcpNameServer(const QString& adapter) const override {
        return reader_->dhcpNameServer(adapter);
    }
    bool setNameServer(const QString& adapter, const QString& servers) override;

private:
    std::shared_ptr<const HelperConnection> helper_;
    std::unique_ptr<DnsConfig> reader_;
};

} // namespace qovane
