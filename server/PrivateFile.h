#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace qovane::service {

// A file could not be read or written; the message names the file and the system's reason,
// never its content.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The whole file; empty when it does not exist. Throws FileError for any other failure, so
// a file that exists but cannot be read is never taken for an empty one and overwritten.
QByteArray readWholeFile(const QString& path);

// Replaces the file with `content`, readable and writable by the owner only (0600). Readers
// see the old content or the new, never a part: it is written to a new temporary file in the
// same folder, flushed to disk and renamed over the path. The temporary file is created
// exclusively, so a symbolic link planted at its name is never followed; a symbolic link at
// the path itself is replaced, not written through. Throws FileError.
void replaceFilePrivately(const QString& path, const QByteArray& content);

} // namespace qovane::service
