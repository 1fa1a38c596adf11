#pragma once

#include "core/ports/RouteTable.h"
#include "helper/Ipv6Holds.h"

#include <QString>

#include <vector>

namespace qovane {

// A lockout that stays after its client left without the exit path, because the user chose to
// block the local network while no line is up. It belongs to the Unix user, so the user's next
// client finds it, shows it and puts the default routes back when the user lets it go. Kept in
// files, so a restart of the helper keeps it too.
class KeptLockouts {
public:
    struct Lockout {
        std::vector<ForwardRow> removedDefaultRoutes;
        bool ipv6Blocked = false;
    };

    KeptLockouts(QString folder, Ipv6Holds& ipv6) : folder_(std::move(folder)), ipv6_(ipv6) {}

    // At the helper's start: every kept lockout that kept IPv6 off holds it again.
    void holdIpv6Again();
    bool isKeptFor(uint uid) const;
    // Adds to what the user's lockout keeps.
    void keep(uint uid, const Lockout& lockout);
    // What was kept for the user, now no longer kept: the caller holds it from here on. IPv6
    // stays held for the user until releaseIpv6, so the caller can hold it first and IPv6 never
    // comes through in between.
    Lockout take(uint uid);
    void releaseIpv6(uint uid) { ipv6_.release(holder(uid)); }

private:
    QString path(uint uid) const;
    QString holder(uint uid) const;

    QString folder_;
    Ipv6Holds& ipv6_;
};

} // namespace qovane
