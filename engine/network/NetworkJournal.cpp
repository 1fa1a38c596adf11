/*
 * Implements the journal with no state in memory: every operation reads the whole file through
 * readJournal, changes the entry list and writes it back with writeJournal. Recording appends an
 * entry only when no entry already matches it, and a matcher built per call decides what counts as
 * the same entry. recoverNetwork replays the entries newest first through Recovery, which compares
 * routes against one snapshot of the forward table and counts outcomes into the report, and then
 * empties the file.
 */
#include "engine/network/NetworkJournal.h"

#include "core/ports/DnsConfig.h"
#include "core/ports/Ipv6Blocker.h"
#include "engine/network/JournalFile.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace qovane {
namespace {

using Kind = JournalEntry::Kind;

Kind kindOf(NetworkJournal::RouteChange change) {
    return change == NetworkJournal::RouteChange::added ? Kind::routeAdded : Kind::routeDeleted;
}

// The matcher holds row, and dnsMatcher's holds adapter, by reference, so each is used only inside
// the call that built it.
auto routeMatcher(Kind kind, const ForwardRow& row) {
    return [kind, &row](const JournalEntry& entry) {
        return entry.kind == kind && sameJournalRoute(entry.row, row);
    };
}

auto dnsMatcher(const QString& adapter) {
    return [&adapter](const JournalEntry& entry) {
        return entry.kind == Kind::dnsChanged && entry.adapter == adapter;
    };
}

// False both when a matching entry is already present, so the first row recorded is kept, and when
// the write is refused.
template <typename Matches> bool appendUnlessPresent(const QString& path, JournalEntry entry, Matches matches) {
    std::vector<JournalEntry> entries = readJournal(path);
    if (std::any_of(entries.begin(), entries.end(), matches))
        return false;
    entries.push_back(std::move(entry));
    return writeJournal(path, entries);
}

template <typename Matches> void eraseMatching(const QString& path, Matches matches) {
    std::vector<JournalEntry> entries = readJournal(path);
    // std::erase_if returns how many entries it removed, so the file is written only when
    // something changed. A refused write is ignored.
    if (std::erase_if(entries, matches) > 0)
        writeJournal(path, entries);
}

// Undoes one entry at a time against the table as it stood when recovery began.
class Recovery {
public:
    // The table is read once, here, so every later check sees the table as recovery found it, not
    // as earlier undos changed it. It is empty when the table cannot be read.
    Recovery(RouteTable& routes, DnsConfig& dns, Ipv6Blocker* ipv6, RecoveryReport& report)
        : routes_(routes), dns_(dns), ipv6_(ipv6), report_(report), table_(routes.forwardTable()) {}

    void undo(const JournalEntry& entry) {
        switch (entry.kind) {
        case Kind::routeDeleted:
            recreate(entry.row);
            break;
        case Kind::routeAdded:
            remove(entry.row);
            break;
        case Kind::dnsChanged:
            rewriteDns(entry.adapter, entry.previousValue);
            break;
        case Kind::ipv6Blocked:
            // Unblocking happens only while IPv6 is still blocked; otherwise the entry counts
            // nowhere.
            if (ipv6_ && ipv6_->blocked())
                tally(ipv6_->unblock(), report_.ipv6Unblocked);
            break;
        }
    }

private:
    void tally(bool done, int& counter) {
        if (done)
            ++counter;
        else
            ++report_.failures;
    }

    // Without a readable table nothing counts as present, so recreate always tries to create the
    // route.
    bool present(const ForwardRow& row) const {
        return table_ && std::any_of(table_->begin(), table_->end(),
                                     [&row](const ForwardRow& held) { return sameJournalRoute(held, row); });
    }

    void recreate(const ForwardRow& row) {
        if (!present(row))
            tally(routes_.createRoute(row), report_.routesCreated);
    }

    // The system's own row is deleted rather than the recorded one, which may name a stand-in
    // interface; without a readable table the recorded one is all there is.
    void remove(const ForwardRow& row) {
        if (!table_) {
            tally(routes_.deleteRoute(row), report_.routesDeleted);
            return;
        }
        // Every system row that matches is deleted. With a next hop set, rows on interfaces 5 and
        // 7 both match one entry, and each deletion is tallied.
        for (const ForwardRow& held : *table_) {
            if (sameJournalRoute(held, row))
                tally(routes_.deleteRoute(held), report_.routesDeleted);
        }
    }

    // An adapter whose settings are gone went with its connection; there is nothing to put back.
    void rewriteDns(const QString& adapter, const QString& previousValue) {
        const std::optional<QString> current = dns_.nameServer(adapter);
        // No value means the adapter's settings are gone, and an equal value means nothing
        // changed; both count nowhere.
        if (current && *current != previousValue)
            tally(dns_.setNameServer(adapter, previousValue), report_.dnsRestored);
    }

    RouteTable& routes_;
    DnsConfig& dns_;
    Ipv6Blocker* ipv6_;
    RecoveryReport& report_;
    const std::optional<std::vector<ForwardRow>> table_;
};

} // namespace

bool sameJournalRoute(const ForwardRow& a, const ForwardRow& b) {
    if (a.destination != b.destination || a.mask != b.mask || a.nextHop != b.nextHop)
        return false;
    // With next hop g (nonzero), rows on interfaces 5 and 7 are the same route. With next hop 0
    // they are different routes, because the interfaces differ.
    return a.nextHop != 0 || a.interfaceIndex == b.interfaceIndex;
}

bool NetworkJournal::recordRoute(RouteChange change, const ForwardRow& row) {
    const Kind kind = kindOf(change);
    // The fields are kind, row, adapter and previous value; route entries leave the DNS fields
    // empty.
    return appendUnlessPresent(path_, {kind, row, {}, {}}, routeMatcher(kind, row));
}

bool NetworkJournal::holdsRoute(RouteChange change, const ForwardRow& row) const {
    const std::vector<JournalEntry> entries = readJournal(path_);
    return std::any_of(entries.begin(), entries.end(), routeMatcher(kindOf(change), row));
}

void NetworkJournal::forgetRoute(RouteChange change, const ForwardRow& row) {
    eraseMatching(path_, routeMatcher(kindOf(change), row));
}

bool NetworkJournal::recordDnsChanged(const QString& adapter, const QString& previousValue) {
    return appendUnlessPresent(path_, {Kind::dnsChanged, {}, adapter, previousValue}, dnsMatcher(adapter));
}

void NetworkJournal::forgetDns(const QString& adapter) {
    eraseMatching(path_, dnsMatcher(adapter));
}

void NetworkJournal::forgetAllDns() {
    eraseMatching(path_, [](const JournalEntry& entry) { return entry.kind == Kind::dnsChanged; });
}

bool NetworkJournal::recordIpv6Blocked() {
    return appendUnlessPresent(path_, {Kind::ipv6Blocked, {}, {}, {}},
                               [](const JournalEntry& entry) { return entry.kind == Kind::ipv6Blocked; });
}

void NetworkJournal::forgetIpv6Blocked() {
    eraseMatching(path_, [](const JournalEntry& entry) { return entry.kind == Kind::ipv6Blocked; });
}

bool NetworkJournal::isEmpty() const {
    // A missing, unreadable or overlong file also reads as empty.
    return readJournal(path_).empty();
}

void NetworkJournal::clear() {
    // Writing no entries removes the file.
    writeJournal(path_, {});
}

RecoveryReport recoverNetwork(const QString& path, RouteTable& routes, DnsConfig& dns, Ipv6Blocker* ipv6) {
    RecoveryReport report;
    const std::vector<JournalEntry> entries = readJournal(path);
    // Damaged lines are left out by the parser, so this counts only the readable entries.
    report.entriesFound = int(entries.size());
    if (!entries.empty()) {
        Recovery recovery(routes, dns, ipv6, report);
        // Walking the entries in reverse undoes the latest change first, the reverse of the order
        // they were recorded in.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            recovery.undo(*entry);
    }
    // Also a file of nothing but damaged lines goes, so it is not met again at every start.
    writeJournal(path, {});
    return report;
}

} // namespace qovane
