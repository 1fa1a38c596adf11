#pragma once

#include "core/ports/RouteTable.h"

#include <QString>

#include <vector>

namespace qovane {

// One change to the system that has not been undone yet.
struct JournalEntry {
    enum class Kind { routeDeleted, routeAdded, dnsChanged, ipv6Blocked };

    Kind kind = Kind::routeDeleted;
    ForwardRow row;        // the route as it was deleted, or as it was asked to be created
    QString adapter;       // for DNS: whose "NameServer" was written
    QString previousValue; // for DNS: what it held before the first write

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// The entries in the order they were written. A missing or unreadable file holds none, and a
// line that cannot be read is left out on its own, so one damaged line never costs the others.
std::vector<JournalEntry> readJournal(const QString& path);

// Replaces the file whole, creating its folder when missing; no entries remove it. A reader,
// also after a crash or power loss at any point, sees either the old file or the new one,
// never a mix. False when the system refused.
bool writeJournal(const QString& path, const std::vector<JournalEntry>& entries);

} // namespace qovane
