/*
 * Carries out one client's route, DNS and IPv6 changes on the machine, journalling each before it
 * is made, or forgetting the journal entry when a change undoes an earlier one of the same
 * session. The constructor wires the dialer's link hooks to TunnelRoutes, which records tunnel
 * routes in the same journal. The tunnel's IPv6 block is held under the holder "id/tunnel", and
 * the client's own blocks under "id/client". abandon sets aside a kept lockout and replays the
 * rest of the journal through recoverNetwork. finish clears the journal and leaves the machine as
 * it is.
 */
#include "helper/ClientSession.h"

#include "core/text/ResolveHost.h"
#include "engine/network/JournalFile.h"
#include "helper/KeptLockouts.h"

#include <algorithm>

namespace qovane {
namespace {

bool isDefaultRoute(const ForwardRow& row) {
    return row.destination == 0 && row.mask == 0;
}

} // namespace

ClientSession::ClientSession(MachineNetwork& machine, Ipv6Holds& ipv6, QString id, uint uid, QString journalPath)
    : machine_(machine), ipv6_(ipv6), id_(std::move(id)), uid_(uid), journal_(std::move(journalPath)),
      tunnelIpv6_(ipv6, id_ + QLatin1String("/tunnel")), tunnelGuard_(tunnelIpv6_, &journal_),
      tunnelRoutes_(machine.routes, &journal_, &tunnelGuard_) {
    TunnelLinkHooks hooks;
    hooks.linkUp = [this](const QString& interfaceName, const QString& serverAddress) {
        QString server;
        // The server address may be a host name; if it cannot be resolved to IPv4, no tunnel
        // routes are added for the link.
        if (resolveHostIpv4(serverAddress, server))
            tunnelRoutes_.linkUp(interfaceName, server);
    };
    hooks.linkDown = [this](const QString& interfaceName) {
        tunnelRoutes_.linkDown(interfaceName);
    };
    dialer_ = machine.makeDialer(id_, std::move(hooks));
}

ClientSession::~ClientSession() {
    // The dialer's calls end before the routes they would tell about.
    dialer_.reset();
}

// A route this session had deleted is only forgotten if recreating it succeeds; any other route is
// journalled before the kernel call, so a helper dying between the two still leaves a record.
bool ClientSession::createRoute(const ForwardRow& row) {
    // Creating a route this session deleted puts it back, which needs no undoing any more.
    if (journal_.holdsRoute(NetworkJournal::RouteChange::deleted, row)) {
        const bool created = machine_.routes.createRoute(row);
        if (created)
            journal_.forgetRoute(NetworkJournal::RouteChange::deleted, row);
        return created;
    }
    journal_.recordRouteAdded(row);
    return machine_.routes.createRoute(row);
}

// Mirrors createRoute: deleting a route this session added cancels its entry, and any other
// deletion is journalled first so recovery can recreate the route.
bool ClientSession::deleteRoute(const ForwardRow& row) {
    if (journal_.holdsRoute(NetworkJournal::RouteChange::added, row)) {
        const bool deleted = machine_.routes.deleteRoute(row);
        if (deleted)
            journal_.forgetRoute(NetworkJournal::RouteChange::added, row);
        return deleted;
    }
    journal_.recordRouteDeleted(row);
    return machine_.routes.deleteRoute(row);
}

// Answers from the journal file: any dnsChanged entry for this adapter makes its DNS this
// session's.
bool ClientSession::changedDns(const QString& adapter) const {
    const std::vector<JournalEntry> entries = readJournal(journal_.path());
    return std::any_of(entries.begin(), entries.end(), [&adapter](const JournalEntry& entry) {
        return entry.kind == JournalEntry::Kind::dnsChanged && entry.adapter == adapter;
    });
}

bool ClientSession::setNameServer(const QString& adapter, const QString& servers) {
    const std::optional<QString> before = machine_.dns.nameServer(adapter);
    // Fails without journalling anything when the adapter's current servers cannot be read.
    if (!before)
        return false;
    journal_.recordDnsChanged(adapter, *before);
    if (!machine_.dns.setNameServer(adapter, servers))
        return false;
    // Writing back what was there first is the client giving it back.
    const std::vector<JournalEntry> entries = readJournal(journal_.path());
    for (const JournalEntry& entry : entries)
        if (entry.kind == JournalEntry::Kind::dnsChanged && entry.adapter == adapter && entry.previousValue == servers)
            journal_.forgetDns(adapter);
    return true;
}

bool ClientSession::blockIpv6() {
    journal_.recordIpv6Blocked();
    return ipv6_.hold(clientHolder());
}

bool ClientSession::unblockIpv6() {
    const bool unblocked = ipv6_.release(clientHolder());
    // The journal's IPv6 record stays while the tunnel holder still blocks, so recovery can still
    // lift that block.
    if (!ipv6_.holds(id_ + QLatin1String("/tunnel")))
        journal_.forgetIpv6Blocked();
    return unblocked;
}

std::vector<ForwardRow> ClientSession::adoptKeptLockout(KeptLockouts& kept) {
    // Each removed default route is journalled as this session's deletion. The client hold is
    // taken before the kept hold is released, so IPv6 is never unblocked in between.
    const KeptLockouts::Lockout lockout = kept.take(uid_);
    for (const ForwardRow& row : lockout.removedDefaultRoutes)
        journal_.recordRouteDeleted(row);
    if (lockout.ipv6Blocked) {
        blockIpv6();
        kept.releaseIpv6(uid_);
    }
    return lockout.removedDefaultRoutes;
}

void ClientSession::hangUpAll() {
    for (const ActiveConnection& connection : dialer_->connections())
        dialer_->hangUp(connection.handle);
}

void ClientSession::endDialer() {
    // Ending the dialer waits briefly for pppd's goodbye and kills what is left; its hooks do
    // not run, and the journal has given back the tunnels' routes already.
    dialer_.reset();
    ipv6_.release(id_ + QLatin1String("/tunnel"));
}

void ClientSession::abandon(KeptLockouts& kept) {
    // The dials are told to end first, and the network is given back while pppd says goodbye.
    hangUpAll();
    std::vector<JournalEntry> entries = readJournal(journal_.path());
    // Removed default routes and the client's IPv6 hold are moved out of the journal into kept,
    // and the trimmed journal is written back, so recovery restores everything except the lockout.
    if (keepLockout_) {
        KeptLockouts::Lockout lockout;
        std::erase_if(entries, [&lockout](const JournalEntry& entry) {
            if (entry.kind != JournalEntry::Kind::routeDeleted || !isDefaultRoute(entry.row))
                return false;
            lockout.removedDefaultRoutes.push_back(entry.row);
            return true;
        });
        lockout.ipv6Blocked = ipv6_.holds(clientHolder());
        // Block entries are dropped only while the client still holds the block; otherwise
        // recovery handles them as usual.
        if (lockout.ipv6Blocked)
            std::erase_if(entries,
                          [](const JournalEntry& entry) { return entry.kind == JournalEntry::Kind::ipv6Blocked; });
        if (!lockout.removedDefaultRoutes.empty() || lockout.ipv6Blocked)
            kept.keep(uid_, lockout);
        writeJournal(journal_.path(), entries);
    }
    // Recovery undoes IPv6 blocks through the client's holder; the release afterwards drops that
    // holder's own hold in every case.
    HeldIpv6Blocker clientIpv6(ipv6_, clientHolder());
    recoverNetwork(journal_.path(), machine_.routes, machine_.dns, &clientIpv6);
    ipv6_.release(clientHolder());
    endDialer();
}

void ClientSession::finish() {
    // The dialer ends before the journal is cleared, so no link hook can record into it
    // afterwards.
    dialer_.reset();
    journal_.clear();
}

} // namespace qovane
