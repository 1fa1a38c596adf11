#pragma once

#include "core/ports/RouteTable.h"

#include <QByteArray>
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

// Far more than the routes, DNS changes and IPv6 block a run ever records; a longer file is
// not one the program wrote, and holds nothing.
inline constexpr qint64 maxJournalBytes = 8 * 1024 * 1024;

// The entries in the order they were written. A line that cannot be read is left out on its
// own, so one damaged line never costs the others.
std::vector<JournalEntry> parseJournal(const QByteArray& content);
// What the file holds for the entries, one line each after a comment line.
QByteArray journalText(const std::vector<JournalEntry>& entries);

// parseJournal of the file; a missing, unreadable or overlong file holds none.
std::vector<JournalEntry> readJournal(const QString& path);

// Replaces the file whole, creating its folder when missing; no entries remove it. A reader,
// also after a crash or power loss at any point, sees either the old file or the new one,
// never a mix. False when the system refused.
bool writeJournal(const QString& path, const std::vector<JournalEntry>& entries);

} // namespace qovane
