/*
 * Manages the dial folder tree. prepare makes the top folder and checks that it is private;
 * createDialFolder makes a fresh subfolder for each dial and stamps this process's pid in "owner";
 * recordPids stores the dial programs' pids in "pids". sweepLeftovers reads both files to end and
 * remove dials whose owner no longer runs, and every file is written through writePrivateFile.
 */
#include "adapters/linux/DialRuntimeFolder.h"

#include "adapters/linux/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace qovane {
namespace {

const QString pidsFileName = QStringLiteral("pids");
const QString ownerFileName = QStringLiteral("owner");

bool isPrivateFolder(const QString& path) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Private means a real folder rather than a link (lstat is used), owned by the effective user,
    // with no group or other permission bits.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

QList<qint64> recordedPids(const QString& folder, const QString& fileName) {
    QFile file(folder + u'/' + fileName);
    QList<qint64> pids;
    if (!file.open(QIODevice::ReadOnly))
        return pids;
    // Reads at most 4096 bytes of space-separated numbers; words that do not parse and pids 0 and
    // 1 are dropped, so "123 abc 1 456" gives 123 and 456.
    for (const QByteArray& word : file.read(4096).split(' ')) {
        bool ok = false;
        const qint64 pid = word.trimmed().toLongLong(&ok);
        if (ok && pid > 1)
            pids.append(pid);
    }
    return pids;
}

// A dial of another client that still runs is that client's, not a leftover.
bool ownerRunning(const QString& folder) {
    const QList<qint64> owner = recordedPids(folder, ownerFileName);
    // A missing owner file, or one naming this very process, counts as not running; otherwise the
    // owner runs only while its pid still runs this same executable.
    if (owner.isEmpty() || owner.front() == getpid())
        return false;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(owner.front())).symLinkTarget() == self;
}

} // namespace

QString DialRuntimeFolder::defaultPath() {
    return QStringLiteral("/run/qovane/dial");
}

DialRuntimeFolder::DialRuntimeFolder(QString path) : path_(std::move(path)) {}

bool DialRuntimeFolder::prepare() {
    const QFileInfo info(path_);
    QDir().mkpath(info.absolutePath());
    // The result is ignored because an existing folder is fine; isPrivateFolder decides either
    // way.
    mkdir(QFile::encodeName(path_).constData(), 0700);
    return isPrivateFolder(path_);
}

QString DialRuntimeFolder::createDialFolder(const QString& name) {
    const QString folder = path_ + u'/' + name;
    // Whatever an earlier dial of the same name left is cleared first, so the new folder starts
    // empty.
    removeDialFolder(folder);
    if (mkdir(QFile::encodeName(folder).constData(), 0700) != 0 || !isPrivateFolder(folder))
        return {};
    writePrivateFile(folder + u'/' + ownerFileName, QByteArray::number(qint64(getpid())));
    return folder;
}

void DialRuntimeFolder::removeDialFolder(const QString& folder) {
    // Only what a dial puts there: plain files and the control pipe, no links followed.
    QDir(folder).removeRecursively();
}

bool DialRuntimeFolder::writePrivateFile(const QString& fileName, const QByteArray& content) {
    const int fd =
        open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // fchmod sets 0600 on a file that already existed with wider bits too, since open's mode
    // applies only on creation.
    bool written = fchmod(fd, 0600) == 0;
    for (qsizetype done = 0; written && done < content.size();) {
        const ssize_t step = write(fd, content.constData() + done, size_t(content.size() - done));
        // A failed or zero-length write stops the loop, and the file is closed in every case.
        written = step > 0;
        done += step;
    }
    return close(fd) == 0 && written;
}

void DialRuntimeFolder::recordPids(const QString& folder, const QList<qint64>& pids) {
    QByteArray text;
    for (const qint64 pid : pids)
        text += QByteArray::number(pid) + ' ';
    writePrivateFile(folder + u'/' + pidsFileName, text);
}

int DialRuntimeFolder::sweepLeftovers(const QStringList& dialPrograms) {
    if (!isPrivateFolder(path_))
        return 0;
    QStringList folders;
    QList<qint64> pids;
    for (const QString& name : QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString folder = path_ + u'/' + name;
        if (ownerRunning(folder))
            continue;
        folders.append(name);
        pids += recordedPids(folder, pidsFileName);
    }
    int signalled = 0;
    for (const qint64 pid : pids)
        signalled += signalIfRunning(pid_t(pid), dialPrograms, SIGTERM) ? 1 : 0;
    // pppd says goodbye to the server on SIGTERM; what does not end within a moment is killed.
    for (int wait = 0; signalled > 0 && wait < 20; ++wait) {
        bool anyLeft = false;
        for (const qint64 pid : pids)
            anyLeft = anyLeft || signalIfRunning(pid_t(pid), dialPrograms, 0);
        if (!anyLeft)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // SIGKILL goes to whatever survived; signalIfRunning skips pids that already ended or now run
    // something else.
    for (const qint64 pid : pids)
        signalIfRunning(pid_t(pid), dialPrograms, SIGKILL);
    for (const QString& name : folders)
        removeDialFolder(path_ + u'/' + name);
    return int(folders.size());
}

} // namespace qovane
