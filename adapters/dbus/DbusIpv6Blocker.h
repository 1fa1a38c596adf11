#pragma once

#include "core/ports/Ipv6Blocker.h"

#include <memory>

namespace qovane {

class HelperConnection;

// IPv6 blocked and let through by qovane-helper. Without an answer from the helper the
// system is taken not to be as asked, and IPv6 not to be blocked.
class DbusIpv6Blocker final : public Ipv6Blocker {
public:
    explicit DbusIpv6Blocker(std::shared_ptr<const HelperConnection> helper) : helper_(std::move(helper)) {}

    bool block() override;
    bool unblock() override;
    bool blocked() const override;

private:
    std::shared_ptr<const HelperConnection> helper_;
};

} // namespace qovane
