#include "adapters/linux/ResolvConfDnsConfig.h"

#include "adapters/linux/PathEntry.h"
#include "adapters/linux/ResolvConfText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace qovane {

namespace {

using Entry = PathEntry;
using resolv_conf::compose;
using resolv_conf::isComposed;
using resolv_conf::parseServers;
using resolv_conf::serversIn;

// A backup link is read as if it still stood where the original did, since a relative target
// means something only from there.
std::optional<QByteArray> contentBehind(const Entry& entry, const QString& originalPath) {
    switch (entry.kind) {
    case Entry::Kind::File:
        return entry.content;
    case Entry::Kind::Link:
        return readFileContent(QFileInfo(originalPath).absoluteDir().absoluteFilePath(QFile::decodeName(entry.target)));
    case Entry::Kind::Missing:
        break;
    }
    return std::nullopt;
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
    const std::optional<QByteArray> content = readFileContent(resolvConfPath_);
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
    const std::optional<Entry> backup = inspectPath(backupPath_);
    if (!backup)
        return false;
    const bool backedUp = backup->kind != Entry::Kind::Missing;
    const std::optional<Entry> original = backedUp ? backup : inspectPath(resolvConfPath_);
    if (!original || original->kind == Entry::Kind::Missing)
        return false;
    // A link whose target is gone still goes back as it was; it just lends no other lines.
    const QByteArray originalContent = contentBehind(*original, resolvConfPath_).value_or(QByteArray());
    // Writing back what the client read at the start is how a session ends; that must leave
    // the machine as it was found, not a look-alike file with a backup pending.
    if (*wanted == serversIn(originalContent))
        return backedUp ? restoreOriginal() : true;
    if (!backedUp && !(QDir().mkpath(QFileInfo(backupPath_).absolutePath()) && installEntry(*original, backupPath_)))
        return false;
    Entry replacement;
    replacement.kind = Entry::Kind::File;
    replacement.content = compose(*wanted, originalContent);
    replacement.mode = original->kind == Entry::Kind::File ? original->mode : PathEntry::newFileMode;
    replacement.owner = original->owner;
    replacement.group = original->group;
    return installEntry(replacement, resolvConfPath_);
}

bool ResolvConfDnsConfig::hasPendingChange() const {
    return pathTaken(backupPath_);
}

bool ResolvConfDnsConfig::restoreOriginal() {
    const std::optional<Entry> backup = inspectPath(backupPath_);
    if (!backup)
        return false;
    if (backup->kind == Entry::Kind::Missing)
        return true;
    const std::optional<Entry> current = inspectPath(resolvConfPath_);
    if (current && current->kind == Entry::Kind::File && isComposed(current->content) &&
        !installEntry(*backup, resolvConfPath_))
        return false;
    return removeDurably(backupPath_);
}

std::optional<QByteArray> ResolvConfDnsConfig::readOriginal() const {
    const std::optional<Entry> backup = inspectPath(backupPath_);
    if (!backup)
        return std::nullopt;
    if (backup->kind == Entry::Kind::Missing)
        return readFileContent(resolvConfPath_);
    return contentBehind(*backup, resolvConfPath_);
}

bool ResolvConfDnsConfig::systemdResolvedRunning(const QString& socketPath) {
    const QByteArray name = QFile::encodeName(socketPath);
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
