#pragma once

#include <QString>

#include <vector>

namespace qovane {

class RouteEngine;
struct ForwardRow;

// Keeps the computer off the internet while no session of the service is up: the default
// routes go and only host routes to the local DNS servers and to the line stay on the local
// network. Each of the three parts is done at most once until it is undone, and its flag in
// the session state changes even when the part failed, so a failure is never retried.
class Lockout {
public:
    explicit Lockout(RouteEngine& engine) : engine_(engine) {}

    // False, with removedDefaultRoutes left cleared, when no local gateway was found.
    bool buildDefaultRoute();
    void buildDefaultRestoreRoute();
    void buildLineHostRoute(const QString& address);
    // Keeps the servers of the previous build when no local servers are known.
    void buildDnsHostRoutes();

    // The DNS host routes go in before the line's name is resolved, so that it can be.
    void engageLockout(const QString& lineAddress);
    void releaseLockout();

    // Puts the default route back through the gateway found when it was deleted; also run at
    // exit.
    void restoreDefaultRoutes();

    // At start: default routes that an earlier run deleted and left deleted, its lockout kept
    // past its end, become this run's removal, as if engaged here. The one with the lowest
    // metric names the gateway and interface the restore uses; IPv6 stays blocked with it.
    // Rows that are no default route are ignored; nothing changes when none is left or the
    // default routes are removed already.
    void adoptRemovedDefaultRoutes(const std::vector<ForwardRow>& rows);

private:
    RouteEngine& engine_;
    QString firstDnsServer_;
    QString secondDnsServer_;
};

} // namespace qovane
