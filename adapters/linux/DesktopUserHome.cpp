/*
 * Finds the desktop user's home: as root, through the passwd entry of the user who invoked sudo or
 * pkexec, then HOME, then the passwd entry of the real user id.
 */
#include "adapters/linux/DesktopUserHome.h"

#include <QFile>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

namespace qovane {
namespace {

QString homeOf(const passwd* entry) {
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

QString invokingUserHome() {
    const QByteArray sudoUser = qgetenv("SUDO_USER");
    // SUDO_USER is checked first; a name with no passwd entry gives an empty home, and the caller
    // then falls back to HOME.
    if (!sudoUser.isEmpty())
        return homeOf(getpwnam(sudoUser.constData()));
    bool isNumber = false;
    const uint pkexecUid = qEnvironmentVariable("PKEXEC_UID").toUInt(&isNumber);
    // A PKEXEC_UID that is not a number is skipped.
    if (isNumber)
        return homeOf(getpwuid(pkexecUid));
    return QString();
}

} // namespace

QString desktopUserHome() {
    if (geteuid() == 0) {
        const QString invoking = invokingUserHome();
        if (!invoking.isEmpty())
            return invoking;
    }
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    return homeOf(getpwuid(getuid()));
}

} // namespace qovane
