#include "adapters/linux/PathEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace qovane {
namespace {

using Entry = PathEntry;

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

// The files kept this way (the resolver's) are a few lines long. One longer than this, or a
// link to an endless device, counts as unreadable instead of filling the memory.
constexpr qsizetype maxContentBytes = 1024 * 1024;

bool readLimited(int fd, QByteArray& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0 && into.size() + got > maxContentBytes)
            return false;
        if (got > 0)
            into.append(buffer, got);
        else if (got == 0)
            return true;
        else if (errno != EINTR)
            return false;
    }
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

bool syncFolderOf(const QString& path) {
    const int fd = open(nativePath(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// Hidden, and named after the file it will replace, so a leftover from a crash explains itself.
QByteArray siblingPrefix(const QString& path) {
    const QFileInfo info(path);
    return nativePath(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".qovane-"));
}

// A file that is itself a mount point (a container's bind-mounted resolver file) cannot be
// renamed over; the kernel says so up front, and rename's EBUSY is the fallback for kernels
// that do not.
bool isMountRoot(const QString& path) {
    struct statx info {};
    if (statx(AT_FDCWD, nativePath(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &info) != 0)
        return false;
    return (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Not atomic, so used only where replacing the file is impossible.
bool overwriteInPlace(const QString& path, const QByteArray& content) {
    const int fd = open(nativePath(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, content) && fsync(fd) == 0;
    return close(fd) == 0 && written;
}

// Whatever is replaced, readers see either the old or the new entry, never a half-written one.
bool replaceWithFile(const QString& path, const Entry& entry) {
    if (isMountRoot(path))
        return overwriteInPlace(path, entry.content);
    QByteArray temporary = siblingPrefix(path) + "XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Ownership is kept where the process may set it; a file owned by the client instead is
    // still a working resolver file.
    [[maybe_unused]] const int owned = fchown(fd, entry.owner, entry.group);
    const bool written = writeAll(fd, entry.content) && fchmod(fd, entry.mode) == 0 && fsync(fd) == 0;
    if (close(fd) != 0 || !written) {
        unlink(temporary.constData());
        return false;
    }
    if (rename(temporary.constData(), nativePath(path).constData()) != 0) {
        const int error = errno;
        unlink(temporary.constData());
        return error == EBUSY && overwriteInPlace(path, entry.content);
    }
    return syncFolderOf(path);
}

bool replaceWithLink(const QString& path, const Entry& entry) {
    const QByteArray prefix = siblingPrefix(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = prefix + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (symlink(entry.target.constData(), temporary.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        [[maybe_unused]] const int owned = lchown(temporary.constData(), entry.owner, entry.group);
        if (rename(temporary.constData(), nativePath(path).constData()) != 0) {
            unlink(temporary.constData());
            return false;
        }
        return syncFolderOf(path);
    }
    return false;
}

} // namespace

std::optional<QByteArray> readFileContent(const QString& path) {
    const int fd = open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray content;
    const bool complete = readLimited(fd, content);
    close(fd);
    return complete ? std::optional<QByteArray>(content) : std::nullopt;
}

std::optional<PathEntry> inspectPath(const QString& path) {
    const QByteArray name = nativePath(path);
    struct stat info {};
    if (lstat(name.constData(), &info) != 0)
        return errno == ENOENT ? std::optional<PathEntry>(Entry{}) : std::nullopt;
    PathEntry entry;
    entry.mode = info.st_mode & 07777;
    entry.owner = info.st_uid;
    entry.group = info.st_gid;
    if (S_ISLNK(info.st_mode)) {
        char target[PATH_MAX];
        const ssize_t length = readlink(name.constData(), target, sizeof target);
        if (length <= 0 || length == ssize_t(sizeof target))
            return std::nullopt;
        entry.kind = Entry::Kind::Link;
        entry.target = QByteArray(target, length);
        return entry;
    }
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    const int fd = open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    const bool complete = readLimited(fd, entry.content);
    close(fd);
    if (!complete)
        return std::nullopt;
    entry.kind = Entry::Kind::File;
    return entry;
}

bool installEntry(const PathEntry& entry, const QString& path) {
    switch (entry.kind) {
    case Entry::Kind::File:
        return replaceWithFile(path, entry);
    case Entry::Kind::Link:
        return replaceWithLink(path, entry);
    case Entry::Kind::Missing:
        break;
    }
    return false;
}

bool pathTaken(const QString& path) {
    struct stat info {};
    return lstat(nativePath(path).constData(), &info) == 0;
}

bool removeDurably(const QString& path) {
    if (unlink(nativePath(path).constData()) != 0 && errno != ENOENT)
        return false;
    return syncFolderOf(path);
}

} // namespace qovane
