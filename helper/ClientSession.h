#pragma once

#include "core/ports/Dialer.h"
#include "core/ports/RouteTable.h"
#include "engine/network/Ipv6Guard.h"
#include "engine/network/NetworkJournal.h"
#include "engine/network/TunnelRoutes.h"
#include "helper/Ipv6Holds.h"
#include "helper/MachineNetwork.h"

#include <QString>

#include <memory>
#include <vector>

namespace qovane {

class KeptLockouts;

// Everything one client (one connection to the bus) has changed through the helper, and its
// own dialer. Each change is journalled before it is made, so that when the client leaves the
// bus without its exit path, or the helper itself dies, the machine is given back.
class ClientSession {
public:
    ClientSession(MachineNetwork& machine, Ipv6Holds& ipv6, QString id, uint uid, QString journalPath);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    const QString& id() const { return id_; }
    uint uid() const { return uid_; }

    bool createRoute(const ForwardRow& row);
    bool deleteRoute(const ForwardRow& row);
    bool setNameServer(const QString& adapter, const QString& servers);
    bool blockIpv6();
    bool unblockIpv6();
    Dialer& dialer() { return *dialer_; }

    // Whether a route or an adapter's DNS is this session's doing, so no one else undoes it.
    bool added(const ForwardRow& row) const { return journal_.holdsRoute(NetworkJournal::RouteChange::added, row); }
    bool changedDns(const QString& adapter) const;

    // The user's lockout choice, for the case the client leaves without its exit path.
    void keepLockout(bool keep) { keepLockout_ = keep; }
    // Takes over a lockout kept for this session's user by an earlier client: the default
    // routes it removed are this session's to put back from now on.
    std::vector<ForwardRow> adoptKeptLockout(KeptLockouts& kept);

    // The client left without its exit path: hangs up, then gives back what it changed, except
    // a lockout the user chose to keep, which goes to `kept`.
    void abandon(KeptLockouts& kept);
    // The client's exit path ran: what it left in place stays, and nothing is recorded any more.
    void finish();

private:
    void hangUpAll();
    void endDialer();
    QString clientHolder() const { return id_ + QLatin1String("/client"); }

    MachineNetwork& machine_;
    Ipv6Holds& ipv6_;
    QString id_;
    uint uid_;
    NetworkJournal journal_;
    HeldIpv6Blocker tunnelIpv6_;
    Ipv6Guard tunnelGuard_;
    TunnelRoutes tunnelRoutes_;
    std::unique_ptr<Dialer> dialer_;
    bool keepLockout_ = false;
};

} // namespace qovane
