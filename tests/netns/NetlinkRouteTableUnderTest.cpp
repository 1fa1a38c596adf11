#include "tests/engine/RouteTableUnderTest.h"
#include "tests/netns/DescriptorText.h"

#include "adapters/linux/NetlinkRouteTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace qovane {
namespace {

using descriptor_io::readAll;
using descriptor_io::writeAll;

// The whole program lives in a network namespace of its own, wired to a second one that plays
// the gateways:
//
//   our namespace                            gateway namespace
//   lan0 192.0.2.2/24     02:00:00:00:00:02  <-veth->  gw0 192.0.2.1/24     02:00:00:00:00:01
//   wan0 198.51.100.2/24  02:00:00:00:00:12  <-veth->  gw1 198.51.100.1/24  02:00:00:00:00:11
//   default via 192.0.2.1 dev lan0
//   neighbour 192.0.2.1 on lan0, permanent
//
// Both namespaces are anonymous: the process holds them, so they and their links vanish with it
// whatever way it ends, and nothing is left to clean up on the machine.
const char* const lanOwnAddress = "192.0.2.2";
const char* const lanGatewayAddress = "192.0.2.1";
const char* const wanGatewayAddress = "198.51.100.1";

// No metric on the LAN's default route: the foreign routes have metric 1, so the LAN's still
// comes first among the defaults, as in the emulation.
const std::vector<std::string> initialTable = {
    "0.0.0.0/0 via 192.0.2.1 dev lan0 type 4 proto 3 metric 0",
    "192.0.2.0/24 via 0.0.0.0 dev lan0 type 3 proto 2 metric 0",
    "198.51.100.0/24 via 0.0.0.0 dev wan0 type 3 proto 2 metric 0",
};

constexpr int noProgram = 127;

struct NamespaceId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const NamespaceId&, const NamespaceId&) = default;
};

std::optional<NamespaceId> currentNamespace() {
    struct stat info {};
    if (stat("/proc/thread-self/ns/net", &info) != 0)
        return std::nullopt;
    return NamespaceId{info.st_dev, info.st_ino};
}

struct PrivateNetwork {
    bool prepared = false;
    // Why the tests cannot run here: they skip with it.
    std::string unavailable;
    // Why the namespace is unusable although it should be: the tests fail with it.
    std::string broken;
    NamespaceId host;
    NamespaceId own;
    int gatewayFd = -1;
    quint32 lanIndex = 0;
    quint32 wanIndex = 0;
};

PrivateNetwork& network() {
    static PrivateNetwork instance;
    return instance;
}

// Checked before every change: the machine's own routing must never be touched.
bool isolated() {
    const PrivateNetwork& net = network();
    const std::optional<NamespaceId> now = currentNamespace();
    return net.prepared && now && *now == net.own && !(net.own == net.host);
}

std::size_t threadCount() {
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return error ? 0 : count;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            found.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

// Runs `ip` in the namespace that namespaceFd names, or in the caller's when it is negative,
// and answers its exit code. Its error output goes to the test's, where a failure explains
// itself.
int runIp(const std::string& arguments, int namespaceFd = -1, std::string* output = nullptr) {
    std::vector<std::string> argv = words("ip " + arguments);
    std::vector<char*> pointers;
    for (std::string& word : argv)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (namespaceFd >= 0 && setns(namespaceFd, CLONE_NEWNET) != 0)
            _exit(noProgram - 1);
        if (output)
            dup2(pipeFds[1], STDOUT_FILENO);
        execvp("ip", pointers.data());
        _exit(noProgram);
    }
    if (output) {
        close(pipeFds[1]);
        *output = pid > 0 ? readAll(pipeFds[0]) : std::string();
        close(pipeFds[0]);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Written by hand, not through the engine's conversions, so that a fault there cannot hide
// itself here: the first octet goes into the lowest-order byte.
quint32 rowValue(const std::string& dotted) {
    unsigned char bytes[4] = {};
    if (inet_pton(AF_INET, dotted.c_str(), bytes) != 1)
        return 0;
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

std::string dotted(quint32 row) {
    return std::to_string(row & 0xff) + '.' + std::to_string((row >> 8) & 0xff) + '.' +
           std::to_string((row >> 16) & 0xff) + '.' + std::to_string(row >> 24);
}

// Most significant bit first, whatever the host's byte order.
quint32 ordered(quint32 row) {
    return (row & 0xff) << 24 | ((row >> 8) & 0xff) << 16 | ((row >> 16) & 0xff) << 8 | row >> 24;
}

int prefixLength(quint32 rowMask) {
    const quint32 mask = ordered(rowMask);
    int length = 0;
    while (length < 32 && (mask & (0x80000000u >> length)))
        ++length;
    return length;
}

quint32 rowMask(int length) {
    const quint32 mask = length <= 0 ? 0 : ~quint32(0) << (32 - std::min(length, 32));
    return ordered(mask);
}

std::string linkName(quint32 index) {
    char name[IF_NAMESIZE] = {};
    return if_indextoname(index, name) ? name : "#" + std::to_string(index);
}

std::string describe(const ForwardRow& row) {
    return dotted(row.destination) + '/' + std::to_string(prefixLength(row.mask)) + " via " + dotted(row.nextHop) +
           " dev " + linkName(row.interfaceIndex) + " type " + std::to_string(row.type) + " proto " +
           std::to_string(row.protocol) + " metric " + std::to_string(row.metric1);
}

// One route of `ip -json route`: "default", "a.b.c.d" for a host or "a.b.c.d/n".
ForwardRow rowOf(const QJsonObject& route) {
    ForwardRow row;
    const std::string destination = route.value(QLatin1String("dst")).toString().toStdString();
    if (destination != "default") {
        const std::size_t slash = destination.find('/');
        row.destination = rowValue(destination.substr(0, slash));
        row.mask = rowMask(slash == std::string::npos ? 32 : std::stoi(destination.substr(slash + 1)));
    }
    // A route over several next hops is shown by its first, as the adapter does.
    QJsonObject hop = route;
    if (const QJsonArray hops = route.value(QLatin1String("nexthops")).toArray(); !hops.isEmpty())
        hop = hops.first().toObject();
    row.nextHop = rowValue(hop.value(QLatin1String("gateway")).toString().toStdString());
    row.interfaceIndex = if_nametoindex(hop.value(QLatin1String("dev")).toString().toStdString().c_str());
    // Direct: the next hop is the destination itself, on the link; indirect: through a router.
    row.type = row.nextHop ? 4 : 3;
    // Routes that the kernel made for the links' own addresses are the stack's; all others were
    // made by some program.
    row.protocol = route.value(QLatin1String("protocol")).toString() == QLatin1String("kernel") ? 2 : 3;
    row.metric1 = quint32(route.value(QLatin1String("metric")).toInteger(0));
    return row;
}

// The main table's unicast routes as `ip` reads them, lowest destination first and equal ones
// by metric, which is how the port promises to list them too.
std::optional<std::vector<ForwardRow>> readRoutes() {
    std::string text;
    if (!isolated() || runIp("-4 -json route show table main type unicast", -1, &text) != 0)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    if (!document.isArray())
        return std::nullopt;
    std::vector<ForwardRow> rows;
    for (const QJsonValue& route : document.array())
        rows.push_back(rowOf(route.toObject()));
    std::stable_sort(rows.begin(), rows.end(), [](const ForwardRow& a, const ForwardRow& b) {
        const quint32 left = ordered(a.destination);
        const quint32 right = ordered(b.destination);
        return left != right ? left < right : a.metric1 < b.metric1;
    });
    return rows;
}

// Puts our namespace back to the initial table, whatever the last test left, and checks that
// it is there: every test must start from the same routes and neighbours.
bool resetRouting(std::string& problem) {
    if (!isolated()) {
        problem = "this thread is not in the tests' own network namespace; nothing was changed";
        return false;
    }
    // Fails when the table is already empty, which is just as good; the check below decides.
    runIp("-4 route flush table main");
    // Addresses added again bring back the kernel's own routes to their networks.
    const char* const steps[] = {
        "-4 addr flush dev lan0",
        "-4 addr flush dev wan0",
        "addr add 192.0.2.2/24 dev lan0",
        "addr add 198.51.100.2/24 dev wan0",
        "link set lan0 up",
        "link set wan0 up",
        "route add default via 192.0.2.1 dev lan0",
        "-4 neigh flush dev lan0 nud all",
        "-4 neigh flush dev wan0 nud all",
        "neigh replace 192.0.2.1 lladdr 02:00:00:00:00:01 dev lan0 nud permanent",
    };
    for (const char* step : steps) {
        if (const int code = runIp(step); code != 0) {
            problem =
                std::string("could not restore the namespace: ip ") + step + " ended with " + std::to_string(code);
            return false;
        }
    }
    const std::optional<std::vector<ForwardRow>> rows = readRoutes();
    std::vector<std::string> lines;
    for (const ForwardRow& row : rows.value_or(std::vector<ForwardRow>{}))
        lines.push_back(describe(row));
    if (!rows || lines != initialTable) {
        problem = "the namespace's table is not the initial one after restoring it:";
        for (const std::string& line : lines)
            problem += "\n  " + line;
        return false;
    }
    return true;
}

std::string wire(PrivateNetwork& net) {
    const int lo = runIp("link set lo up");
    if (lo == noProgram) {
        net.unavailable = "needs the ip command of iproute2";
        return net.unavailable;
    }
    if (lo != 0) {
        net.broken = "could not wire the namespace: ip link set lo up";
        return net.broken;
    }
    // The peers are made straight in the gateway namespace, which only this process holds.
    const std::string peerHome = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(net.gatewayFd);
    for (const char* pair : {"lan0 address 02:00:00:00:00:02 type veth peer name gw0 address 02:00:00:00:00:01",
                             "wan0 address 02:00:00:00:00:12 type veth peer name gw1 address 02:00:00:00:00:11"}) {
        if (runIp(std::string("link add ") + pair + " netns " + peerHome) != 0) {
            net.unavailable = "needs veth links inside a network namespace";
            return net.unavailable;
        }
    }
    for (const char* step : {"link set lo up", "addr add 192.0.2.1/24 dev gw0", "link set gw0 up",
                             "addr add 198.51.100.1/24 dev gw1", "link set gw1 up"}) {
        if (runIp(step, net.gatewayFd) != 0) {
            net.broken = std::string("could not wire the gateway namespace: ip ") + step;
            return net.broken;
        }
    }
    net.lanIndex = if_nametoindex("lan0");
    net.wanIndex = if_nametoindex("wan0");
    std::string problem;
    if (!net.lanIndex || !net.wanIndex || !resetRouting(problem))
        net.broken = problem.empty() ? "the veth links are missing from the namespace" : problem;
    return net.broken;
}

// Used only while a skip or failure is already recorded, so the test body never reaches it.
class UnusableTable : public RouteTable {
public:
    std::optional<std::vector<ForwardRow>> forwardTable() const override { return std::nullopt; }
    std::optional<std::vector<NeighbourRow>> neighbourTable() const override { return std::nullopt; }
    std::vector<AdapterInfo> adapters() const override { return {}; }
    bool createRoute(const ForwardRow&) override { return false; }
    bool deleteRoute(const ForwardRow&) override { return false; }
};

// The real adapter, reached only while this thread is still in the tests' namespace: a test
// that somehow runs elsewhere fails instead of changing the machine's routing.
class IsolatedTable : public RouteTable {
public:
    std::optional<std::vector<ForwardRow>> forwardTable() const override {
        return checked() ? adapter_.forwardTable() : std::nullopt;
    }
    std::optional<std::vector<NeighbourRow>> neighbourTable() const override {
        return checked() ? adapter_.neighbourTable() : std::nullopt;
    }
    std::vector<AdapterInfo> adapters() const override {
        return checked() ? adapter_.adapters() : std::vector<AdapterInfo>{};
    }
    bool createRoute(const ForwardRow& row) override { return checked() && adapter_.createRoute(row); }
    bool deleteRoute(const ForwardRow& row) override { return checked() && adapter_.deleteRoute(row); }

private:
    static bool checked() {
        if (isolated())
            return true;
        ADD_FAILURE() << "the route table was used outside the tests' network namespace; nothing was changed";
        return false;
    }

    NetlinkRouteTable adapter_;
};

class UnavailableUnderTest : public RouteTableUnderTest {
public:
    RouteTable& table() override { return table_; }
    QString lanGateway() const override { return {}; }
    QString lanAddress() const override { return {}; }
    quint32 lanInterface() const override { return 0; }
    void addForeignRoute(const QString&, const QString&) override {}
    quint32 foreignInterface() const override { return 0; }
    std::vector<ForwardRow> allRoutes() const override { return {}; }
    bool makeTablesUnreadable() override { return false; }

private:
    UnusableTable table_;
};

class KernelUnderTest : public RouteTableUnderTest {
public:
    RouteTable& table() override { return table_; }

    QString lanGateway() const override { return QLatin1String(lanGatewayAddress); }
    QString lanAddress() const override { return QLatin1String(lanOwnAddress); }
    quint32 lanInterface() const override { return network().lanIndex; }

    void addForeignRoute(const QString& destination, const QString& mask) override {
        const std::string route = destination.toStdString() + '/' +
                                  std::to_string(prefixLength(rowValue(mask.toStdString()))) + " via " +
                                  wanGatewayAddress + " dev wan0 metric 1";
        if (!isolated()) {
            ADD_FAILURE() << "not in the tests' network namespace; " << route << " was not added";
            return;
        }
        const int code = runIp("route add " + route);
        EXPECT_EQ(code, 0) << "ip route add " << route;
    }

    quint32 foreignInterface() const override { return network().wanIndex; }

    std::vector<ForwardRow> allRoutes() const override {
        std::optional<std::vector<ForwardRow>> rows = readRoutes();
        if (!rows) {
            ADD_FAILURE() << "ip could not list the namespace's routes";
            return {};
        }
        return std::move(*rows);
    }

    // Reading the tables needs no privilege inside a namespace, and nothing revokes it for one
    // process only.
    bool makeTablesUnreadable() override { return false; }
    bool keepsRouteType() const override { return false; }

private:
    IsolatedTable table_;
};

} // namespace

// Called by the program's main once, before the application object exists and while the
// process has one thread: a namespace change moves only the calling thread. Answers why the
// tests will not run, or nothing when the namespace is ready.
std::string enterPrivateNetwork() {
    PrivateNetwork& net = network();
    net.prepared = false;
    const std::optional<NamespaceId> host = currentNamespace();
    if (!host) {
        net.broken = "cannot read /proc/thread-self/ns/net";
        return net.broken;
    }
    net.host = *host;
    if (threadCount() != 1) {
        net.broken = "the process already has more than one thread; nothing was changed";
        return net.broken;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        net.unavailable = std::string("needs root to create a network namespace (") + std::strerror(errno) + ")";
        return net.unavailable;
    }
    const std::optional<NamespaceId> gateway = currentNamespace();
    net.gatewayFd = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (!gateway || *gateway == *host || net.gatewayFd < 0 || unshare(CLONE_NEWNET) != 0) {
        net.broken = std::string("could not create the gateway namespace: ") + std::strerror(errno);
        return net.broken;
    }
    const std::optional<NamespaceId> own = currentNamespace();
    if (!own || *own == *host || *own == *gateway) {
        net.broken = "the process is still in the machine's network namespace; nothing was changed";
        return net.broken;
    }
    net.own = *own;
    net.prepared = true;
    return wire(net);
}

std::unique_ptr<RouteTableUnderTest> makeRouteTableUnderTest() {
    const PrivateNetwork& net = network();
    std::string problem = net.broken;
    if (problem.empty() && !net.unavailable.empty()) {
        // A skip recorded while the fixture is being built keeps its body from running.
        [&net] {
            GTEST_SKIP() << net.unavailable;
        }();
        return std::make_unique<UnavailableUnderTest>();
    }
    if (problem.empty() && !net.prepared)
        problem = "the program's main did not prepare a network namespace";
    if (problem.empty())
        resetRouting(problem);
    if (!problem.empty()) {
        [&problem] {
            FAIL() << problem;
        }();
        return std::make_unique<UnavailableUnderTest>();
    }
    return std::make_unique<KernelUnderTest>();
}

} // namespace qovane
