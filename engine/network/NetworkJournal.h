#pragma once

#include "core/ports/RouteTable.h"

#include <QString>

#include <utility>

namespace qovane {

class DnsConfig;
class Ipv6Blocker;

// What recoverNetwork did. Entries whose change was no longer in place (a reboot rebuilt the
// routes, say) count nowhere.
struct RecoveryReport {
    int entriesFound = 0; // readable entries the journal held
    int routesCreated = 0;
    int routesDeleted = 0;
    int dnsRestored = 0;
    int failures = 0; // undoing writes that the system refused
    int ipv6Unblocked = 0;

    bool restoredAnything() const { return routesCreated + routesDeleted + dnsRestored + ipv6Unblocked > 0; }
};

// Remembers, in a small file, every route and DNS change the engine has made and not undone
// yet, so that a run that ends without its exit sequence (killed, crashed, powered off) can be
// undone by the next start. A change is recorded before the system is changed, and forgotten
// once it has been undone.
//
// The file alone holds the entries: every operation reads it and replaces it whole, atomically.
// So objects on the same path, and recoverNetwork, never disagree, and entries a crashed run
// left are kept until recovered. A file that cannot be written loses that change only; the
// system is changed all the same, since refusing to would change how the client behaves.
//
// Two rows name the same route when destination, mask and next hop agree: a gateway sits on
// one link, and the interface the engine asks for may be a stand-in the system replaces. Only
// routes without a next hop are told apart by their interface as well.
class NetworkJournal {
public:
    enum class RouteChange { deleted, added };

    explicit NetworkJournal(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    // Each answers whether it stored a new entry. A route already recorded the same way is
    // stored once, keeping the row of its first recording.
    bool recordRouteDeleted(const ForwardRow& row) { return recordRoute(RouteChange::deleted, row); }
    bool recordRouteAdded(const ForwardRow& row) { return recordRoute(RouteChange::added, row); }
    bool holdsRoute(RouteChange change, const ForwardRow& row) const;
    void forgetRoute(RouteChange change, const ForwardRow& row);

    // Only the value before the first change of the adapter is kept: that is what was there
    // before the client touched it. Answers whether it stored a new entry.
    bool recordDnsChanged(const QString& adapter, const QString& previousValue);
    void forgetDns(const QString& adapter);
    void forgetAllDns();

    // IPv6 kept off the machine's own network (for a tunnel or the lockout). Answers whether it
    // stored a new entry.
    bool recordIpv6Blocked();
    void forgetIpv6Blocked();

    bool isEmpty() const;
    // Removes the file. For the end of a clean exit: what the exit sequence does not undo
    // (another interface's default route that the lockout took) stays as the client left it,
    // as it always has, instead of coming back at the next start.
    void clear();

private:
    bool recordRoute(RouteChange change, const ForwardRow& row);

    QString path_;
};

// The rule by which the journal tells routes apart, described above.
bool sameJournalRoute(const ForwardRow& a, const ForwardRow& b);

// At start, before anything reads or changes the network: undoes what the journal at the path
// holds, newest change first, and removes the file. Deleted routes are created again as they
// were read, added routes are deleted, each adapter's "NameServer" gets its earlier value back
// unless the adapter is gone, and blocked IPv6 is let through again (when an IPv6 blocker is
// given). A missing file has nothing to undo.
RecoveryReport recoverNetwork(const QString& path, RouteTable& routes, DnsConfig& dns, Ipv6Blocker* ipv6 = nullptr);

} // namespace qovane
