#pragma once

#include "core/ports/Ipv6Blocker.h"

#include <QString>

#include <set>

namespace qovane {

// IPv6 is one switch for the whole machine while several clients, and a lockout kept for a
// user who left, may each need it off: it stays blocked while anyone holds it, and is let
// through only when the last holder lets go.
class Ipv6Holds {
public:
    explicit Ipv6Holds(Ipv6Blocker& machine) : machine_(machine) {}

    // Each answers whether the system did what it was asked; a release while others still hold
    // the block answers true: this holder no longer keeps IPv6 off.
    bool hold(const QString& holder);
    bool release(const QString& holder);
    bool holds(const QString& holder) const { return holders_.count(holder) != 0; }
    bool blocked() const { return machine_.blocked(); }

private:
    Ipv6Blocker& machine_;
    std::set<QString> holders_;
};

// One holder's view of the machine's switch, for code written against the port.
class HeldIpv6Blocker final : public Ipv6Blocker {
public:
    HeldIpv6Blocker(Ipv6Holds& holds, QString holder) : holds_(holds), holder_(std::move(holder)) {}

    bool block() override { return holds_.hold(holder_); }
    bool unblock() override { return holds_.release(holder_); }
    bool blocked() const override { return holds_.blocked(); }

private:
    Ipv6Holds& holds_;
    QString holder_;
};

} // namespace qovane
