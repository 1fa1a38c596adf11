/*
 * Keeps each Unix user's lockout in a journal file named by uid in the state folder. keep appends
 * to that file and holds IPv6 under the name kept/<uid>. take reads the file and deletes it,
 * leaving that hold in place until releaseIpv6. holdIpv6Again rebuilds the holds from the files
 * after a restart.
 */
#include "helper/KeptLockouts.h"

#include "engine/network/JournalFile.h"

#include <QDir>
#include <QFile>

namespace qovane {
namespace {

const QString filePrefix = QStringLiteral("kept-lockout-");
const QString fileSuffix = QStringLiteral(".journal");

} // namespace

QString KeptLockouts::path(uint uid) const {
    return folder_ + QLatin1Char('/') + filePrefix + QString::number(uid) + fileSuffix;
}

QString KeptLockouts::holder(uint uid) const {
    return QStringLiteral("kept/") + QString::number(uid);
}

bool KeptLockouts::isKeptFor(uint uid) const {
    return QFile::exists(path(uid));
}

void KeptLockouts::holdIpv6Again() {
    const QStringList files = QDir(folder_).entryList({filePrefix + QLatin1Char('*') + fileSuffix}, QDir::Files);
    for (const QString& file : files) {
        bool isNumber = false;
        // Cuts the uid out between prefix and suffix, so "kept-lockout-1000.journal" gives 1000; a
        // name that is not a number is passed over.
        const uint uid =
            file.mid(filePrefix.size(), file.size() - filePrefix.size() - fileSuffix.size()).toUInt(&isNumber);
        if (!isNumber)
            continue;
        for (const JournalEntry& entry : readJournal(path(uid)))
            if (entry.kind == JournalEntry::Kind::ipv6Blocked)
                ipv6_.hold(holder(uid));
    }
}

void KeptLockouts::keep(uint uid, const Lockout& lockout) {
    // Earlier entries are read first and written back with the new ones, so repeated keeps add up.
    std::vector<JournalEntry> entries = readJournal(path(uid));
    for (const ForwardRow& row : lockout.removedDefaultRoutes)
        entries.push_back({JournalEntry::Kind::routeDeleted, row, {}, {}});
    if (lockout.ipv6Blocked) {
        entries.push_back({JournalEntry::Kind::ipv6Blocked, {}, {}, {}});
        ipv6_.hold(holder(uid));
    }
    writeJournal(path(uid), entries);
}

KeptLockouts::Lockout KeptLockouts::take(uint uid) {
    Lockout lockout;
    for (const JournalEntry& entry : readJournal(path(uid))) {
        if (entry.kind == JournalEntry::Kind::routeDeleted)
            lockout.removedDefaultRoutes.push_back(entry.row);
        else if (entry.kind == JournalEntry::Kind::ipv6Blocked)
            lockout.ipv6Blocked = true;
    }
    // After removal isKeptFor answers false, but the IPv6 hold for the uid stays until
    // releaseIpv6.
    QFile::remove(path(uid));
    return lockout;
}

} // namespace qovane
