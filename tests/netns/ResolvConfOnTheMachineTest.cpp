#include "adapters/linux/ResolvConfDnsConfig.h"
#include "tests/netns/DescriptorText.h"
#include "tests/netns/ResolverFileFacts.h"
#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace qovane {
namespace {

using namespace resolver_file_facts;
using descriptor_io::readAll;
using descriptor_io::writeAll;

// How the socket path is prepared before the probe; only Listening leaves a live listener behind
// the path.
enum class SocketSetup { Listening, LeftBehind, Missing, RegularFile, PathTooLong };

struct SocketCase {
    const char* name;
    SocketSetup setup;
    bool running;
};

TEST(ResolvConfDnsConfigResolved, RunningOnlyWhileSomeoneListensOnTheSocket) {
    const std::vector<SocketCase> cases = {
        {"listening", SocketSetup::Listening, true},
        {"left behind by a daemon that died", SocketSetup::LeftBehind, false},
        {"missing", SocketSetup::Missing, false},
        {"regular file", SocketSetup::RegularFile, false},
        {"path too long for a socket", SocketSetup::PathTooLong, false},
    };
    for (const SocketCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fresh folder, so a socket file left by one case never shows up in
        // the next.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QString path = folder.filePath(QStringLiteral("io.systemd.Resolve"));
        int fd = -1;
        if (c.setup == SocketSetup::Listening || c.setup == SocketSetup::LeftBehind) {
            const QByteArray name = QFile::encodeName(path);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Strictly less, because the zeroed address keeps the byte after the copied name as
            // the terminating NUL that bind relies on.
            ASSERT_LT(std::size_t(name.size()), sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
            fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
            if (c.setup == SocketSetup::Listening) {
                ASSERT_EQ(listen(fd, 1), 0);
            } else {
                // Closing after bind leaves the socket file on disk with nobody behind it, as a
                // daemon that died would.
                close(fd);
                fd = -1;
            }
        } else if (c.setup == SocketSetup::RegularFile) {
            writeFile(path, "");
        } else if (c.setup == SocketSetup::PathTooLong) {
            // Two hundred characters plus the folder exceed sun_path, so no socket address can be
            // formed for this path; nothing is created there.
            path = folder.filePath(QString(200, QLatin1Char('r')));
        }
        EXPECT_EQ(ResolvConfDnsConfig::systemdResolvedRunning(path), c.running);
        if (fd >= 0)
            close(fd);
    }
}

// ---- The machine's own path, inside a private mount namespace ----

constexpr int kChildPassed = 0;
constexpr int kChildFailed = 1;
// An exit code apart from pass and fail, so the parent turns a child that could not set up its
// mounts into a skipped test rather than a failure.
constexpr int kChildSkipped = 77;
constexpr char kWrittenSignal[] = "written";
const QByteArray kStandInOriginal = "nameserver 192.0.2.53\nsearch example.org\n";

// Reads one byte at a time so nothing after the newline is consumed and the rest stays in the pipe
// for readAll; end of file or a read error returns whatever was gathered.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            return line;
        line += c;
    }
}

// Everything a change to the machine's resolver file would alter, replacement included.
std::string fingerprint(const char* path) {
    struct stat info {};
    // lstat, so a symlinked resolver file is described as the link itself; an absent file gives
    // the errno text, which compares equal if it is still absent afterwards.
    if (lstat(path, &info) != 0)
        return std::string("absent: ") + std::strerror(errno);
    // The inode changes when the file is replaced by a rename, even if the new content is
    // identical.
    std::string text = "mode " + std::to_string(info.st_mode) + " inode " + std::to_string(info.st_ino) + " owner " +
                       std::to_string(info.st_uid);
    if (S_ISLNK(info.st_mode))
        text += " link " + linkTarget(QString::fromLocal8Bit(path)).toStdString();
    QFile file(QString::fromLocal8Bit(path));
    // open follows a link, so the hash is of the link's target; an unreadable file just leaves the
    // hash out.
    if (file.open(QIODevice::ReadOnly))
        text += " sha256 " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
    return text;
}

bool isTmpfs(const char* path) {
    struct statfs info {};
    // Also false when statfs fails, so a missing folder is never taken for the scratch tmpfs.
    return statfs(path, &info) == 0 && info.f_type == TMPFS_MAGIC;
}

std::string problem(const char* what) {
    // errno must still be the failing call's; callers hand the result straight to skip or fail
    // before anything else runs.
    return std::string(what) + ": " + std::strerror(errno);
}

// In the child only. A scratch tmpfs over /etc under the bind mount means that even a temporary
// file or a rename the adapter might make beside the resolver file lands in a throwaway folder,
// never in the machine's /etc; the same for the backup's folder.
int runOnThePrivateDefaultPaths(const QString& standIn, int report, int go) {
    const auto say = [report](const std::string& text) {
        writeAll(report, text + '\n');
    };
    const auto skip = [&](const std::string& why) {
        say("skipped: " + why);
        return kChildSkipped;
    };
    const auto fail = [&](const std::string& why) {
        say("failed: " + why);
        return kChildFailed;
    };

    // The bind mount covers only /etc/resolv.conf, so with any other default the adapter would
    // write outside the prepared file.
    const QString resolvConf = ResolvConfDnsConfig::defaultResolvConfPath();
    if (resolvConf != QLatin1String("/etc/resolv.conf"))
        return fail("unexpected default path " + resolvConf.toStdString());
    // From here on, mount changes affect only this child; failing to unshare is a skip, not a
    // failure.
    if (unshare(CLONE_NEWNS) != 0)
        return skip(problem("cannot make a private mount namespace"));
    // Without making every mount private, shared propagation would carry the tmpfs and bind mounts
    // below back into the machine's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return skip(problem("cannot make the mounts private"));
    if (mount("tmpfs", "/etc", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        return skip(problem("cannot mount a scratch /etc"));
    // Verified before anything is created under /etc.
    if (!isTmpfs("/etc"))
        return fail("/etc is not the scratch tmpfs");
    // A file bind mount needs an existing file to cover; O_EXCL also proves the scratch /etc had
    // nothing at this name.
    const int mountPoint = open("/etc/resolv.conf", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (mountPoint < 0)
        return fail(problem("cannot create the mount point in the scratch /etc"));
    close(mountPoint);
    if (mount(QFile::encodeName(standIn).constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        return skip(problem("cannot bind-mount the stand-in file"));
    struct stat mounted {};
    struct stat wanted {};
    if (lstat("/etc/resolv.conf", &mounted) != 0 || stat(QFile::encodeName(standIn).constData(), &wanted) != 0 ||
        !S_ISREG(mounted.st_mode) || mounted.st_dev != wanted.st_dev || mounted.st_ino != wanted.st_ino)
        return fail("/etc/resolv.conf is not the stand-in file; not running the adapter");

    QString scratch = QFileInfo(ResolvConfDnsConfig::defaultBackupPath()).absolutePath();
    // Walks up to the nearest existing ancestor of the backup path, because a tmpfs can only be
    // mounted over a folder that exists.
    while (!QFileInfo::exists(scratch))
        scratch = QFileInfo(scratch).absolutePath();
    // Mounting over / would hide the whole file system, so this setup gives up instead.
    if (scratch == QLatin1String("/"))
        return skip("no folder to mount over for the backup");
    const QByteArray scratchName = QFile::encodeName(scratch);
    if (mount("tmpfs", scratchName.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        return skip(problem("cannot mount a scratch backup folder"));
    if (!isTmpfs(scratchName.constData()))
        return fail("the backup folder is not the scratch tmpfs");

    ResolvConfDnsConfig dns;
    if (dns.nameServer(QStringLiteral("eth0")) != QStringLiteral("192.0.2.53"))
        return fail("did not read the stand-in's server");
    if (!dns.setNameServer(QStringLiteral("eth0"), QStringLiteral("198.51.100.7 2001:db8::7")))
        return fail("the write was refused");
    if (!dns.hasPendingChange() || contentOf(ResolvConfDnsConfig::defaultBackupPath()) != kStandInOriginal)
        return fail("no backup of the original at the default path");
    say(kWrittenSignal);

    char ignored = 0;
    // Blocks until the parent's byte arrives; end of file from the closed pipe also ends the wait,
    // so the child cannot hang once the parent is done.
    while (read(go, &ignored, 1) < 0 && errno == EINTR) {
    }
    // An empty server list is the restore request; afterwards no pending change may remain.
    if (!dns.setNameServer(QStringLiteral("eth0"), QString()))
        return fail("the restore was refused");
    if (dns.hasPendingChange())
        return fail("the backup is still there after the restore");
    return kChildPassed;
}

TEST(ResolvConfDnsConfigOnTheMachinesPath, ChangesOnlyTheFileMountedOverIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount over /etc/resolv.conf in a private mount namespace";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString standIn = folder.filePath(QStringLiteral("resolv.conf"));
    writeFile(standIn, kStandInOriginal, 0644);
    // Taken before the child exists, so any change the child makes to the real file shows up as a
    // difference at the end.
    const std::string hostBefore = fingerprint("/etc/resolv.conf");

    int report[2] = {-1, -1};
    int go[2] = {-1, -1};
    // report carries the child's lines to the parent, go carries the parent's single byte to the
    // child.
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0) << std::strerror(errno);
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0) << std::strerror(errno);
    const pid_t pid = fork();
    // Each side closes the ends it does not use, so each reader sees end of file when the other
    // side is done.
    if (pid == 0) {
        close(report[0]);
        close(go[1]);
        // _exit skips atexit handlers and the copied objects' destructors, so the child neither
        // removes the parent's temporary folder nor runs test framework teardown.
        _exit(runOnThePrivateDefaultPaths(standIn, report[1], go[0]));
    }
    close(report[1]);
    close(go[0]);
    // Only EXPECTs until the child is reaped: returning early would leave it waiting forever.
    EXPECT_GT(pid, 0) << std::strerror(errno);
    std::string messages;
    if (pid > 0) {
        const std::string first = readLine(report[0]);
        // Any other first line is the child's skip or failure message, kept for the report.
        if (first == kWrittenSignal) {
            const QByteArray during = contentOf(standIn);
            EXPECT_TRUE(firstLine(during).contains("Qovane")) << during.toStdString();
            // The adapter must add one header line, turn the two-address argument into one
            // nameserver line each and keep the search line.
            EXPECT_EQ(during,
                      firstLine(during) + "\nnameserver 198.51.100.7\nnameserver 2001:db8::7\nsearch example.org\n");
            writeAll(go[1], "g");
        } else {
            messages = first + '\n';
        }
    }
    // Closing here also releases a child that never got the go byte, and lets readAll reach end of
    // file once the child exits.
    close(go[1]);
    messages += readAll(report[0]);
    close(report[0]);
    int status = 0;
    // Retries on EINTR so the status is the ended child's.
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    // Checked before any ASSERT, so the host file is verified even when the child failed.
    EXPECT_EQ(fingerprint("/etc/resolv.conf"), hostBefore) << "the machine's own resolver file changed";
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    // The child's messages say why it could not set up its mounts.
    if (WEXITSTATUS(status) == kChildSkipped)
        GTEST_SKIP() << messages;
    ASSERT_EQ(WEXITSTATUS(status), kChildPassed) << messages;
    EXPECT_EQ(contentOf(standIn), kStandInOriginal);
    EXPECT_EQ(modeOf(standIn), mode_t(0644));
}

} // namespace
} // namespace qovane
