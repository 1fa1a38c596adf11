/*
 * Runs a gtest body in a forked child that sits in a fresh network namespace, wired by veth pairs
 * to a second namespace that holds the gateway ends. run forks and waits. The child calls
 * runInside, which unshares twice: the first namespace becomes the gateway side and is kept open
 * as a descriptor, and the second holds the body. runInside then checks isolation, wires links,
 * addresses and routes with the ip command, runs the body and turns gtest's state into an exit
 * code. The parent reads the problem text from a pipe and maps that code back to pass, skip or
 * failure.
 */
#include "NetworkNamespace.h"
#include "tests/netns/DescriptorText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

namespace qovane {
namespace {

using descriptor_io::readAll;
using descriptor_io::writeAll;

// Exit codes of the child that runs the body; 77 is the customary "skipped".
constexpr int kPassed = 0;
constexpr int kFailed = 1;
// Marks setup that went wrong rather than a failed expectation; run reports it together with the
// problem text.
constexpr int kBroken = 3;
constexpr int kSkipped = 77;
// Returned when execvp fails, as a shell does for a missing command; wire reads it on its first ip
// call as ip not being installed.
constexpr int kNoProgram = 127;

// Names a namespace by the device and inode of the thread's own /proc link, because unshare and
// setns act on the calling thread. Two threads share a namespace exactly when both numbers match.
std::optional<NetworkNamespace::Identity> currentIdentity() {
    struct stat info {};
    if (stat("/proc/thread-self/ns/net", &info) != 0)
        return std::nullopt;
    return NetworkNamespace::Identity{info.st_dev, info.st_ino};
}

// The exit code, or 128 plus the signal that ended the process.
int waitFor(pid_t pid) {
    int status = 0;
    // A wait interrupted by a signal is retried; any other error gives -1, which callers treat as
    // neither passed nor skipped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // Example: a child killed by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Output still buffered at fork would otherwise be printed twice, once by each process, for
// example when the child flushes before its _exit.
void flushOutput() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

// Runs `ip` in the namespace namespaceFd names, or in the caller's when it is negative.
int runIp(int namespaceFd, const QStringList& arguments, std::string* output) {
    // argv points into the strings held by words, so words must stay alive until execvp; the
    // forked child uses its own copy of both.
    std::vector<std::string> words{"ip"};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    // The pipe is close-on-exec, so ip does not inherit the read end; the dup2 copy on stdout is
    // not close-on-exec and stays open.
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    flushOutput();
    const pid_t pid = fork();
    if (pid == 0) {
        // setns runs only in the forked child, so the caller's thread never leaves its namespace.
        if (namespaceFd >= 0 && setns(namespaceFd, CLONE_NEWNET) != 0)
            _exit(kBroken);
        if (output)
            dup2(pipeFds[1], STDOUT_FILENO);
        execvp("ip", argv.data());
        _exit(kNoProgram);
    }
    if (output) {
        // The parent closes its write end so the pipe reaches end of file once ip exits; otherwise
        // reading would never finish.
        close(pipeFds[1]);
        *output = pid > 0 ? readAll(pipeFds[0]) : std::string();
        close(pipeFds[0]);
    }
    // A failed fork gives -1, which no caller treats as success.
    return pid > 0 ? waitFor(pid) : -1;
}

// One ip command, and whether it runs in the gateway namespace or in this one.
struct Step {
    bool onGateway;
    QStringList arguments;
};

QStringList words(const QString& text) {
    // Empty parts are skipped, so doubled spaces produce no empty arguments.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Expects the veth links to exist already. Each side gets its addresses, then its links are
// brought up. The default routes come last, once lan0 and wan0 are addressed and up, so each
// gateway is on a connected subnet when its route is added.
std::vector<Step> stepsAfterLinks(const NamespaceWiring& wiring) {
    std::vector<Step> steps{
        {true, words(QStringLiteral("link set lo up"))},
        {true, words(QStringLiteral("addr add 192.0.2.1/24 dev gw0"))},
        {true, words(QStringLiteral("link set gw0 up"))},
        {true, words(QStringLiteral("addr add 198.51.100.1/24 dev gw1"))},
        {true, words(QStringLiteral("link set gw1 up"))},
        {false, words(QStringLiteral("addr add 192.0.2.2/24 dev lan0"))},
        {false, words(QStringLiteral("link set lan0 up"))},
        {false, words(QStringLiteral("addr add 198.51.100.2/24 dev wan0"))},
        {false, words(QStringLiteral("link set wan0 up"))},
        {false, words(QStringLiteral("route add default via 192.0.2.1 dev lan0 metric 100"))},
    };
    if (wiring.secondDefaultRoute)
        steps.push_back({false, words(QStringLiteral("route add default via 198.51.100.1 dev wan0 metric 200"))});
    // The lladdr matches the address given to gw0 when the pair is made, so the permanent entry is
    // the true one.
    if (wiring.staticGatewayNeighbour)
        steps.push_back(
            {false, words(QStringLiteral("neigh add 192.0.2.1 lladdr 02:00:00:00:00:01 dev lan0 nud permanent"))});
    return steps;
}

} // namespace

// own_ is the namespace the thread is in at construction. If it cannot be read, own_ falls back to
// host, and isolated then always reports false.
NetworkNamespace::NetworkNamespace(Identity host, int gatewayFd)
    : host_(host), own_(currentIdentity().value_or(host)), gatewayFd_(gatewayFd) {}

NetworkNamespace::~NetworkNamespace() {
    if (gatewayFd_ >= 0)
        close(gatewayFd_);
}

// Example: after runInside's two unshares, own_ differs from host_, so this stays true while the
// thread has not moved.
bool NetworkNamespace::isolated() const {
    const std::optional<Identity> now = currentIdentity();
    return now && *now == own_ && !(own_ == host_);
}

bool NetworkNamespace::ip(const QStringList& arguments) const {
    return runIp(-1, arguments, nullptr) == 0;
}

bool NetworkNamespace::gatewayIp(const QStringList& arguments) const {
    return runIp(gatewayFd_, arguments, nullptr) == 0;
}

QString NetworkNamespace::ipOutput(const QStringList& arguments) const {
    std::string output;
    if (runIp(-1, arguments, &output) != 0)
        return {};
    return QString::fromStdString(output).trimmed();
}

// The first ip call doubles as a probe: exit code 127 means ip is missing, so the test is skipped
// rather than failed.
int NetworkNamespace::wire(const NamespaceWiring& wiring, std::string& problem) {
    const int lo = runIp(-1, words(QStringLiteral("link set lo up")), nullptr);
    if (lo == kNoProgram) {
        problem = "needs the ip command of iproute2";
        return kSkipped;
    }
    if (lo != 0) {
        problem = "could not wire the namespace: ip link set lo up";
        return kBroken;
    }
    // The peers are made straight into the gateway namespace, which only this process holds.
    const QString peerHome = QStringLiteral("/proc/%1/fd/%2").arg(getpid()).arg(gatewayFd_);
    for (const char* pair : {"lan0 address 02:00:00:00:00:02 type veth peer name gw0 address 02:00:00:00:00:01",
                             "wan0 address 02:00:00:00:00:12 type veth peer name gw1 address 02:00:00:00:00:11"}) {
        // Each call makes lan0 or wan0 here and its peer directly in the gateway namespace. A
        // failure is taken to mean that veth is unavailable, and the test is skipped.
        if (!ip(words(QStringLiteral("link add %1 netns %2").arg(QLatin1String(pair), peerHome)))) {
            problem = "needs veth links inside a network namespace";
            return kSkipped;
        }
    }
    for (const Step& step : stepsAfterLinks(wiring)) {
        if (!(step.onGateway ? gatewayIp(step.arguments) : ip(step.arguments))) {
            problem = "could not wire the namespace: ip " + step.arguments.join(QLatin1Char(' ')).toStdString();
            return kBroken;
        }
    }
    // if_nametoindex gives 0 for a name it cannot find.
    lanIndex_ = if_nametoindex(lanLink);
    wanIndex_ = if_nametoindex(wanLink);
    return kPassed;
}

int NetworkNamespace::runInside(Identity host, const std::function<void(NetworkNamespace&)>& body,
                                const NamespaceWiring& wiring, std::string& problem) {
    // The first namespace created becomes the gateway side. Its descriptor is opened before the
    // second unshare moves the thread into the body's own namespace, so the host's namespace is
    // never changed.
    if (unshare(CLONE_NEWNET) != 0) {
        problem = std::string("needs root to create a network namespace (") + std::strerror(errno) + ")";
        return kSkipped;
    }
    const int gatewayFd = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (gatewayFd < 0 || unshare(CLONE_NEWNET) != 0) {
        problem = std::string("could not create the second network namespace: ") + std::strerror(errno);
        return kBroken;
    }
    // net owns gatewayFd from here on and closes it when destroyed.
    NetworkNamespace net(host, gatewayFd);
    if (!net.isolated()) {
        problem = "the child is still in the machine's network namespace; nothing was changed";
        return kBroken;
    }
    // A skip or break from wire is passed on, with problem already set by wire.
    if (const int wired = net.wire(wiring, problem); wired != kPassed)
        return wired;
    try {
        // ASSERT_* failures only return from the body; their records stay in this child's gtest
        // state, which is read below.
        body(net);
    } catch (const std::exception& error) {
        problem = std::string("the body threw: ") + error.what();
        return kBroken;
    }
    if (testing::Test::HasFailure())
        return kFailed;
    if (testing::Test::IsSkipped()) {
        problem = "the body skipped itself";
        return kSkipped;
    }
    return kPassed;
}

void NetworkNamespace::run(const std::function<void(NetworkNamespace&)>& body, NamespaceWiring wiring) {
    const std::optional<Identity> host = currentIdentity();
    ASSERT_TRUE(host) << "cannot read /proc/thread-self/ns/net";
    int report[2] = {-1, -1};
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0) << std::strerror(errno);
    flushOutput();
    const pid_t pid = fork();
    // errno is saved at once because the calls that follow may overwrite it.
    const int forkError = errno;
    if (pid == 0) {
        // Never outlive the test program, and never return into its other tests.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(report[0]);
        std::string problem;
        const int outcome = runInside(*host, body, wiring, problem);
        flushOutput();
        // The problem text is written only after the child's own output is flushed. _exit then
        // skips destructors and atexit handlers, so the child never runs gtest's teardown.
        writeAll(report[1], problem);
        _exit(outcome);
    }
    close(report[1]);
    // The text arrives in full once the child's copy of the write end closes at exit; only after
    // that is the child reaped.
    const std::string problem = pid > 0 ? readAll(report[0]) : std::strerror(forkError);
    close(report[0]);
    const int outcome = pid > 0 ? waitFor(pid) : -1;
    // GTEST_SKIP returns from run. A code of -1, 3, 127 or 128 plus a signal falls to the last
    // branch, which reports the problem text.
    if (outcome == kSkipped)
        GTEST_SKIP() << problem;
    if (outcome == kFailed)
        ADD_FAILURE() << "the body failed inside the network namespace; its failures are printed above";
    else if (outcome != kPassed)
        ADD_FAILURE() << "the network namespace child ended with " << outcome << ": " << problem;
}

} // namespace qovane
