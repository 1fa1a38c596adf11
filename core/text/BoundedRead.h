#pragma once

#include <QByteArray>
#include <QIODevice>

#include <optional>

namespace qovane {

// The rest of an open file when it is no longer than maxBytes; nothing when it is longer or a
// read fails. Every file the program reads has a size a real one never reaches, so a file that
// grew without end (or a link to /dev/zero) costs at most that much memory, never all of it.
std::optional<QByteArray> readAtMost(QIODevice& file, qint64 maxBytes);

} // namespace qovane
