/*
 * Keeps a blocked flag in memory; block and unblock always report success, and blocked() reflects
 * the last call.
 */
#pragma once

#include "core/ports/Ipv6Blocker.h"

namespace qovane {

class EmulatedIpv6Blocker final : public Ipv6Blocker {
public:
    bool block() override { return blocked_ = true; }
    bool unblock() override {
        blocked_ = false;
        return true;
    }
    bool blocked() const override { return blocked_; }

private:
    bool blocked_ = false;
};

} // namespace qovane
