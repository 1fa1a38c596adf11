#pragma once

#include "core/ports/DnsConfig.h"

#include <QString>

namespace qovane {

// DNS through the resolver file, for machines where no systemd-resolved owns it. The file is
// system-wide, so every adapter name reads and writes the same servers: "NameServer" is what the
// file lists now, "DhcpNameServer" what the file the client found listed.
//
// The first write keeps the file found (or the symbolic link found, with its target) as a backup,
// and only that first one: later writes still start from it. An empty text, or the very servers
// the original lists, puts the original back exactly and drops the backup; if someone else has
// rewritten the file since, their file is left in place and only the backup goes. The backup
// lives outside the resolver file's folder and survives a reboot, so a crashed session can still
// be undone by the next start.
class ResolvConfDnsConfig : public DnsConfig {
public:
    static QString defaultResolvConfPath();
    static QString defaultBackupPath();
    static QString defaultResolvedSocketPath();

    explicit ResolvConfDnsConfig(QString resolvConfPath = defaultResolvConfPath(),
                                 QString backupPath = defaultBackupPath());

    // Nothing when the file cannot be read (a missing file included); the servers joined by ",".
    std::optional<QString> nameServer(const QString& adapter) const override;
    std::optional<QString> dhcpNameServer(const QString& adapter) const override;

    // Servers are separated by "," or blanks and must each be an IPv4 or IPv6 address (IPv6 may
    // carry a "%scope"); any other text is refused with nothing written, since it comes from the
    // user and would otherwise reach the file as lines of their own. The original's other lines
    // (search, domain, options) are kept. A missing resolver file is refused, because the backup
    // could not tell "no file" from "empty file" when putting it back.
    bool setNameServer(const QString& adapter, const QString& servers) override;

    // Whether a backup waits to be put back.
    bool hasPendingChange() const;

    // Whether systemd-resolved serves on this machine, in which case it owns the resolver file
    // and the client should go through it instead. The daemon listens on its varlink socket for
    // as long as it runs, so a socket that accepts a connection stands for the bus name
    // org.freedesktop.resolve1 answering, without a D-Bus round trip; a socket file left by a
    // daemon that died refuses connections and counts as not running.
    static bool systemdResolvedRunning(const QString& socketPath = defaultResolvedSocketPath());

    const QString& resolvConfPath() const { return resolvConfPath_; }
    const QString& backupPath() const { return backupPath_; }

private:
    bool restoreOriginal();
    std::optional<QByteArray> readOriginal() const;

    QString resolvConfPath_;
    QString backupPath_;
};

} // namespace qovane
