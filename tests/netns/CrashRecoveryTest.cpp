/*
 * Checks, inside an isolated network namespace, that a client killed mid-session leaves state the
 * next start can undo. A forked child builds the route engine and DNS manager over the kernel
 * route table and a resolver file in a temporary folder, prepares pre-dial routes, applies session
 * DNS and kills itself with SIGKILL. The parent confirms that the default routes are gone, the
 * four host routes exist and the resolver file changed. recoverNetwork, given only the journal
 * path and fresh adapters, must then restore both default routes, delete the host routes, restore
 * the resolver file and remove the journal. The test runs once with a static gateway neighbour and
 * once without.
 */
#include "NetworkNamespace.h"
#include "tests/support/QtPrinters.h"

#include "adapters/linux/NetlinkRouteTable.h"
#include "adapters/linux/ResolvConfDnsConfig.h"
#include "engine/common/SessionState.h"
#include "engine/network/DnsManager.h"
#include "engine/network/NetworkJournal.h"
#include "engine/network/RouteEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <ostream>

namespace qovane {
namespace {

const QString lineAddress = QStringLiteral("203.0.113.9");
const QString bypassAddress = QStringLiteral("203.0.113.80");
const QString sessionServers = QStringLiteral("9.9.9.9,149.112.112.112");
const QByteArray originalResolvConf = "search example.org\nnameserver 192.0.2.53\nnameserver 192.0.2.54\n";
// The line address, the bypass host and both nameservers of the original resolver file as /32
// routes. After the crash all four must exist, and recovery must delete exactly these four.
const char* const hostRoutes[] = {"203.0.113.9/32", "203.0.113.80/32", "192.0.2.53/32", "192.0.2.54/32"};

// The child's way of saying that it got past the point where it should have been killed.
constexpr int notKilled = 70;

// Splits on spaces and drops empty pieces, giving the argument list for ip.
QStringList words(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Shows only the route with exactly this prefix; empty output means no such route exists.
QStringList showExact(const char* route) {
    return words(QStringLiteral("-4 route show exact ") + QLatin1String(route));
}

// `ip` ends some lines with a blank.
QStringList linesOf(const QString& output) {
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.append(line.trimmed());
    return lines;
}

// Returns a marker instead of an empty array when the file cannot be opened, so an unreadable file
// never matches the expected content.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The files a run of the client keeps outside the kernel.
struct ClientFiles {
    QString journal;
    QString resolvConf;
    QString resolvBackup;
};

// What the client does before a dial and after it, over the kernel's routing and the resolver
// file; then the process is killed where it stands, as a crash or a kill from outside would.
[[noreturn]] void runClientUntilKilled(const ClientFiles& files) {
    // The kernel kills this child if the parent test process dies, so the child never outlives the
    // test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    SessionState state;
    state.panel.lockout = true;
    state.service.bypassHostIp = bypassAddress;
    state.dns.presetServers = sessionServers;
    NetlinkRouteTable routes;
    ResolvConfDnsConfig dns(files.resolvConf, files.resolvBackup);
    NetworkJournal journal(files.journal);
    // Gives back the name itself as the address, so no lookup happens inside the namespace.
    const HostResolver literal = [](const QString& name, QString& address) {
        address = name;
        return true;
    };
    RouteEngine engine({state, routes, {}, literal, &journal});
    DnsManager dnsManager(
        {state.dns, routes, dns, [] { return QString::fromLatin1(NetworkNamespace::wanAddress); }, &journal});
    // When discovery succeeds, the state records local servers as in force before session DNS is
    // applied.
    if (dnsManager.discoverLocalDns())
        state.dns.inForce = DnsInForce::localServers;
    engine.preparePreDialRoutes(lineAddress);
    dnsManager.applySessionDns();
    // SIGKILL cannot be caught, so no destructor or cleanup runs, just as in a real crash.
    // Reaching _exit means the kill did not happen, which the parent sees as exit code notKilled.
    raise(SIGKILL);
    _exit(notKilled);
}

// 128 plus the signal that ended the child, or its exit code.
int runKilledClient(const ClientFiles& files) {
    // Flushes every stream before fork, so buffered output is not written twice, once by each
    // process.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
        runClientUntilKilled(files);
    int status = 0;
    // Retries waits cut short by a signal; any other failure returns -1, which no assertion
    // accepts.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // For example, a child killed by SIGKILL (9) gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

struct WiringCase {
    const char* name;
    bool gatewayNeighbourKnown; // else the engine names a stand-in interface for its routes
};

void PrintTo(const WiringCase& c, std::ostream* out) {
    *out << c.name;
}

class CrashRecoveryTest : public testing::TestWithParam<WiringCase> {};

TEST_P(CrashRecoveryTest, TheNextStartGivesBackTheDefaultRoutesAndTheResolverFile) {
    NetworkNamespace::run(
        [](NetworkNamespace& net) {
            ASSERT_TRUE(net.isolated());
            QTemporaryDir dir;
            const ClientFiles files{dir.filePath(QStringLiteral("state/network.journal")),
                                    dir.filePath(QStringLiteral("etc/resolv.conf")),
                                    dir.filePath(QStringLiteral("backup/resolv.conf"))};
            ASSERT_TRUE(QDir().mkpath(QFileInfo(files.resolvConf).absolutePath()));
            QFile resolvConf(files.resolvConf);
            ASSERT_TRUE(resolvConf.open(QIODevice::WriteOnly));
            ASSERT_EQ(resolvConf.write(originalResolvConf), originalResolvConf.size());
            resolvConf.close();
            const QStringList showDefaults = words(QStringLiteral("-4 route show default"));

            // The child must die by SIGKILL, not exit with notKilled.
            ASSERT_EQ(runKilledClient(files), 128 + SIGKILL);

            ASSERT_EQ(net.ipOutput(showDefaults), QString()) << "the crash left no way out";
            for (const char* host : hostRoutes) {
                ASSERT_NE(net.ipOutput(showExact(host)), QString()) << host;
            }
            ASSERT_NE(contentOf(files.resolvConf), originalResolvConf);

            NetlinkRouteTable routes;
            ResolvConfDnsConfig dns(files.resolvConf, files.resolvBackup);
            // Fresh route and resolver objects stand for the next start, which knows only the
            // journal.
            const RecoveryReport report = recoverNetwork(files.journal, routes, dns);

            EXPECT_EQ(linesOf(net.ipOutput(showDefaults)),
                      (QStringList{QStringLiteral("default via 192.0.2.1 dev lan0 proto static metric 100"),
                                   QStringLiteral("default via 198.51.100.1 dev wan0 proto static metric 200")}));
            for (const char* host : hostRoutes)
                EXPECT_EQ(net.ipOutput(showExact(host)), QString()) << host;
            EXPECT_EQ(contentOf(files.resolvConf), originalResolvConf);
            EXPECT_FALSE(dns.hasPendingChange());
            EXPECT_FALSE(QFileInfo::exists(files.journal));
            // Two default routes recreated, four host routes deleted, and one resolver file
            // restored.
            EXPECT_EQ(report.routesCreated, 2);
            EXPECT_EQ(report.routesDeleted, 4);
            EXPECT_EQ(report.dnsRestored, 1);
            EXPECT_EQ(report.failures, 0);
        },
        {.staticGatewayNeighbour = GetParam().gatewayNeighbourKnown});
}

INSTANTIATE_TEST_SUITE_P(Kernel, CrashRecoveryTest,
                         testing::Values(WiringCase{"GatewayNeighbourKnown", true},
                                         WiringCase{"GatewayNeighbourUnknown", false}),
                         [](const testing::TestParamInfo<WiringCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qovane
