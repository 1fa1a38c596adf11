#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>

namespace qovane {

// What sits at a path, enough to put it back exactly.
struct PathEntry {
    static constexpr mode_t newFileMode = 0644;

    enum class Kind { Missing, File, Link };
    Kind kind = Kind::Missing;
    QByteArray content; // of a file
    QByteArray target;  // of a link, as the link spells it
    mode_t mode = newFileMode;
    uid_t owner = 0;
    gid_t group = 0;
};

// Follows links, as the resolver does. Nothing when the file cannot be read.
std::optional<QByteArray> readFileContent(const QString& path);

// What the path itself holds, a missing path included; nothing when it holds something that
// cannot be kept (a folder, an unreadable file).
std::optional<PathEntry> inspectPath(const QString& path);

// Puts the entry at the path so that readers see either the old or the new entry, never a
// half-written one, and so that it survives a crash. A missing entry installs nothing.
bool installEntry(const PathEntry& entry, const QString& path);

// Whether anything, a dangling link included, sits at the path.
bool pathTaken(const QString& path);

// A path already gone counts as removed.
bool removeDurably(const QString& path);

} // namespace qovane
