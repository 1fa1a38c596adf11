#include "adapters/linux/ResolvConfDnsConfig.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qovane {

namespace {

// Tells a reader who changed the file, and tells a later restore that the file is still the
// client's own rather than one another program wrote since.
constexpr char kMarker[] = "# Written by Qovane for its VPN session; the original file comes back when it ends.";
constexpr char kKeyword[] = "nameserver";
constexpr qsizetype kKeywordLength = sizeof kKeyword - 1;
constexpr mode_t kNewFileMode = 0644;

// What sits at a path, enough to put it back exactly.
struct Entry {
    enum class Kind { Missing, File, Link };
    Kind kind = Kind::Missing;
    QByteArray content; // of a file
    QByteArray target;  // of a link, as the link spells it
    mode_t mode = kNewFileMode;
    uid_t owner = 0;
    gid_t group = 0;
};

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

bool readAll(int fd, QByteArray& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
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

// Follows links, as the resolver does.
std::optional<QByteArray> readFile(const QString& path) {
    const int fd = open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray content;
    const bool complete = readAll(fd, content);
    close(fd);
    return complete ? std::optional<QByteArray>(content) : std::nullopt;
}

// Nothing when the path holds something that cannot be kept (a folder, an unreadable file).
std::optional<Entry> inspect(const QString& path) {
    const QByteArray name = nativePath(path);
    struct stat info {};
    if (lstat(name.constData(), &info) != 0)
        return errno == ENOENT ? std::optional<Entry>(Entry{}) : std::nullopt;
    Entry entry;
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
    const bool complete = readAll(fd, entry.content);
    close(fd);
    if (!complete)
        return std::nullopt;
    entry.kind = Entry::Kind::File;
    return entry;
}

// A backup link is read as if it still stood where the original did, since a relative target
// means something only from there.
std::optional<QByteArray> contentBehind(const Entry& entry, const QString& originalPath) {
    switch (entry.kind) {
    case Entry::Kind::File:
        return entry.content;
    case Entry::Kind::Link:
        return readFile(QFileInfo(originalPath).absoluteDir().absoluteFilePath(QFile::decodeName(entry.target)));
    case Entry::Kind::Missing:
        break;
    }
    return std::nullopt;
}

QByteArrayList linesOf(const QByteArray& content) {
    QByteArrayList lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The resolver takes the keyword only at the very start of a line, followed by a blank.
bool isNameServerLine(const QByteArray& line) {
    return line.startsWith(kKeyword) &&
           (line.size() == kKeywordLength || line.at(kKeywordLength) == ' ' || line.at(kKeywordLength) == '\t');
}

QStringList serversIn(const QByteArray& content) {
    QStringList servers;
    for (const QByteArray& line : linesOf(content)) {
        if (!isNameServerLine(line))
            continue;
        const QByteArray rest = line.mid(kKeywordLength).simplified();
        if (!rest.isEmpty())
            servers.append(QString::fromLatin1(rest.split(' ').constFirst()));
    }
    return servers;
}

bool isScopeName(const QByteArray& scope) {
    if (scope.isEmpty() || scope.size() >= IF_NAMESIZE)
        return false;
    for (const char c : scope) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

// inet_pton rather than a lenient parser: shorthand forms such as "127.1" are refused, so what
// reaches the file is exactly an address the resolver reads the same way.
bool isAddress(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0x7e)
            return false;
    }
    const QByteArray bytes = text.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, bytes.constData(), &v4) == 1)
        return true;
    const qsizetype percent = bytes.indexOf('%');
    in6_addr v6{};
    if (inet_pton(AF_INET6, (percent < 0 ? bytes : bytes.left(percent)).constData(), &v6) != 1)
        return false;
    return percent < 0 || isScopeName(bytes.mid(percent + 1));
}

std::optional<QStringList> parseServers(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList servers = text.split(separators, Qt::SkipEmptyParts);
    if (servers.isEmpty())
        return std::nullopt;
    for (const QString& server : servers) {
        if (!isAddress(server))
            return std::nullopt;
    }
    return servers;
}

QByteArray compose(const QStringList& servers, const QByteArray& original) {
    QByteArray text = QByteArray(kMarker) + '\n';
    for (const QString& server : servers)
        text += QByteArray(kKeyword) + ' ' + server.toLatin1() + '\n';
    for (const QByteArray& line : linesOf(original)) {
        if (!isNameServerLine(line) && line != kMarker)
            text += line + '\n';
    }
    return text;
}

bool isOurs(const Entry& entry) {
    return entry.kind == Entry::Kind::File && entry.content.startsWith(QByteArray(kMarker) + '\n');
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

bool install(const Entry& entry, const QString& path) {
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

bool removeDurably(const QString& path) {
    if (unlink(nativePath(path).constData()) != 0 && errno != ENOENT)
        return false;
    return syncFolderOf(path);
}

} // namespace

QString ResolvConfDnsConfig::defaultResolvConfPath() {
    return QStringLiteral("/etc/resolv.conf");
}

// Beside the client's machine settings: it must outlive a reboot, and /etc is not the client's.
QString ResolvConfDnsConfig::defaultBackupPath() {
    return QStringLiteral("/var/lib/qovane/resolv.conf.orig");
}

QString ResolvConfDnsConfig::defaultResolvedSocketPath() {
    return QStringLiteral("/run/systemd/resolve/io.systemd.Resolve");
}

ResolvConfDnsConfig::ResolvConfDnsConfig(QString resolvConfPath, QString backupPath)
    : resolvConfPath_(std::move(resolvConfPath)), backupPath_(std::move(backupPath)) {}

std::optional<QString> ResolvConfDnsConfig::nameServer(const QString&) const {
    const std::optional<QByteArray> content = readFile(resolvConfPath_);
    if (!content)
        return std::nullopt;
    return serversIn(*content).join(QLatin1Char(','));
}

std::optional<QString> ResolvConfDnsConfig::dhcpNameServer(const QString&) const {
    const std::optional<QByteArray> content = readOriginal();
    if (!content)
        return std::nullopt;
    return serversIn(*content).join(QLatin1Char(','));
}

bool ResolvConfDnsConfig::setNameServer(const QString&, const QString& servers) {
    if (servers.isEmpty())
        return restoreOriginal();
    const std::optional<QStringList> wanted = parseServers(servers);
    if (!wanted)
        return false;
    // A backup that cannot be read must not be taken for none: writing a new one would lose it.
    const std::optional<Entry> backup = inspect(backupPath_);
    if (!backup)
        return false;
    const bool backedUp = backup->kind != Entry::Kind::Missing;
    const std::optional<Entry> original = backedUp ? backup : inspect(resolvConfPath_);
    if (!original || original->kind == Entry::Kind::Missing)
        return false;
    // A link whose target is gone still goes back as it was; it just lends no other lines.
    const QByteArray originalContent = contentBehind(*original, resolvConfPath_).value_or(QByteArray());
    // Writing back what the client read at the start is how a session ends; that must leave
    // the machine as it was found, not a look-alike file with a backup pending.
    if (*wanted == serversIn(originalContent))
        return backedUp ? restoreOriginal() : true;
    if (!backedUp && !(QDir().mkpath(QFileInfo(backupPath_).absolutePath()) && install(*original, backupPath_)))
        return false;
    Entry replacement;
    replacement.kind = Entry::Kind::File;
    replacement.content = compose(*wanted, originalContent);
    replacement.mode = original->kind == Entry::Kind::File ? original->mode : kNewFileMode;
    replacement.owner = original->owner;
    replacement.group = original->group;
    return install(replacement, resolvConfPath_);
}

bool ResolvConfDnsConfig::hasPendingChange() const {
    struct stat info {};
    return lstat(nativePath(backupPath_).constData(), &info) == 0;
}

bool ResolvConfDnsConfig::restoreOriginal() {
    const std::optional<Entry> backup = inspect(backupPath_);
    if (!backup)
        return false;
    if (backup->kind == Entry::Kind::Missing)
        return true;
    const std::optional<Entry> current = inspect(resolvConfPath_);
    if (current && isOurs(*current) && !install(*backup, resolvConfPath_))
        return false;
    return removeDurably(backupPath_);
}

std::optional<QByteArray> ResolvConfDnsConfig::readOriginal() const {
    const std::optional<Entry> backup = inspect(backupPath_);
    if (!backup)
        return std::nullopt;
    if (backup->kind == Entry::Kind::Missing)
        return readFile(resolvConfPath_);
    return contentBehind(*backup, resolvConfPath_);
}

bool ResolvConfDnsConfig::systemdResolvedRunning(const QString& socketPath) {
    const QByteArray name = nativePath(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A full backlog still means someone listens.
    const bool answered =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    close(fd);
    return answered;
}

} // namespace qovane
