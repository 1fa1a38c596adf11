/*
 * Opens one folder by path, then reaches folders below it one component at a time with openat and
 * O_NOFOLLOW, each step relative to the previous descriptor, so a symbolic link anywhere below the
 * start ends the walk as Absent. Each object owns at most one descriptor and closes it when
 * destroyed or assigned over; a move leaves the source holding -1. removeContents lists a folder,
 * unlinks what is no real folder, empties real folders through folder() and then removes them, so
 * every deletion is relative to a descriptor, never to a full path.
 */
#include "adapters/linux/NoFollowFolder.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qovane {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// ELOOP is what O_NOFOLLOW answers for a link: not part of the tree, so not there.
bool meansAbsent(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

bool isRealFolder(int parent, const dirent* entry) {
    // Some filesystems report DT_UNKNOWN; the fallback uses fstatat without following, so a link
    // to a folder still counts as no folder.
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat status {};
    return fstatat(parent, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

NoFollowFolder NoFollowFolder::open(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), kFolderFlags);
    if (descriptor >= 0)
        return NoFollowFolder(State::Open, descriptor);
    return NoFollowFolder(meansAbsent(errno) ? State::Absent : State::Failed);
}

NoFollowFolder::NoFollowFolder(NoFollowFolder&& other) noexcept
    : state_(other.state_), descriptor_(std::exchange(other.descriptor_, -1)) {}

NoFollowFolder& NoFollowFolder::operator=(NoFollowFolder&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        state_ = other.state_;
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

NoFollowFolder::~NoFollowFolder() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

NoFollowFolder NoFollowFolder::folder(const QString& relativePath) const {
    if (state_ != State::Open)
        return NoFollowFolder(state_);
    int current = descriptor_;
    // result starts Open with no descriptor. Each opened component is moved into it, and the move
    // assignment closes the previous one. For "a/b", a is opened as fd 5; b is opened relative to
    // 5 as fd 6, and assigning it closes 5. An early return destroys result, which closes the last
    // opened step.
    NoFollowFolder result(State::Open);
    for (const QString& component : relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const int next = openat(current, QFile::encodeName(component).constData(), kFolderFlags | O_NOFOLLOW);
        if (next < 0)
            return NoFollowFolder(meansAbsent(errno) ? State::Absent : State::Failed);
        result = NoFollowFolder(State::Open, next);
        current = next;
    }
    // An empty path, or one made only of slashes, opens nothing. The folder's own descriptor is
    // then duplicated, so the result owns an independent descriptor for the same folder.
    if (result.descriptor_ < 0)
        result.descriptor_ = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (result.descriptor_ < 0)
        return NoFollowFolder(State::Failed);
    return result;
}

std::optional<QList<NoFollowFolder::Entry>> NoFollowFolder::entries() const {
    if (state_ != State::Open)
        return std::nullopt;
    // The listing owns and closes its own descriptor; this one stays usable.
    const int copy = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return std::nullopt;
    DIR* listing = fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return std::nullopt;
    }
    // The duplicate shares its read position with descriptor_, which an earlier listing may have
    // left at the end, so the listing is restarted from the beginning.
    rewinddir(listing);
    QList<Entry> result;
    // readdir returns null both at the end and on error. Clearing errno before each call tells the
    // two apart.
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            result.append({QFile::decodeName(entry->d_name), isRealFolder(descriptor_, entry)});
        errno = 0;
    }
    const bool complete = errno == 0;
    closedir(listing);
    if (!complete)
        return std::nullopt;
    return result;
}

bool NoFollowFolder::removeFile(const QString& name) const {
    if (state_ != State::Open)
        return state_ == State::Absent;
    return unlinkat(descriptor_, QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT;
}

bool NoFollowFolder::removeContents() const {
    const std::optional<QList<Entry>> listed = entries();
    if (!listed)
        return false;
    bool emptied = true;
    for (const Entry& entry : *listed) {
        if (!entry.isFolder) {
            // The call is placed before the && so every entry is still tried after an earlier
            // failure.
            emptied = removeFile(entry.name) && emptied;
            continue;
        }
        const NoFollowFolder inner = folder(entry.name);
        if (inner.state() == State::Absent) {
            // Swapped for a link or a file since the listing.
            emptied = removeFile(entry.name) && emptied;
        } else if (inner.state() == State::Failed || !inner.removeContents()) {
            emptied = false;
        } else {
            const QByteArray name = QFile::encodeName(entry.name);
            // The folder was emptied just above. If it has already gone (ENOENT), that still
            // counts as removed.
            emptied = (unlinkat(descriptor_, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT) && emptied;
        }
    }
    return emptied;
}

} // namespace qovane
