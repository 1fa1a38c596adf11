#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <string>

namespace qovane {

struct NamespaceWiring {
    bool secondDefaultRoute = true;
    bool staticGatewayNeighbour = false; // a permanent neighbour entry for 192.0.2.1 on lan0
};

// A private network for tests that read or change routes: a fresh network namespace that can
// never be the machine's own, wired like a client's LAN to a second namespace playing the
// gateways. The test body runs in a forked child process that is inside it.
//
//   our namespace                            gateway namespace
//   lo up
//   lan0 192.0.2.2/24     02:00:00:00:00:02  <-veth->  gw0 192.0.2.1/24     02:00:00:00:00:01
//   wan0 198.51.100.2/24  02:00:00:00:00:12  <-veth->  gw1 198.51.100.1/24  02:00:00:00:00:11
//   default via 192.0.2.1 dev lan0 metric 100
//   default via 198.51.100.1 dev wan0 metric 200   (secondDefaultRoute)
//
// Use it as a test's last statement:
//   NetworkNamespace::run([](NetworkNamespace& net) {
//       ASSERT_TRUE(net.isolated());
//       ... EXPECT_* / ASSERT_* as usual ...
//   });
// Failed expectations in the body fail the calling test (their messages come from the child);
// a machine where namespaces or veth links cannot be made skips it.
class NetworkNamespace {
public:
    static constexpr const char* lanLink = "lan0";
    static constexpr const char* wanLink = "wan0";
    static constexpr const char* lanAddress = "192.0.2.2";
    static constexpr const char* lanGateway = "192.0.2.1";
    static constexpr const char* wanAddress = "198.51.100.2";
    static constexpr const char* wanGateway = "198.51.100.1";
    static constexpr quint32 lanMetric = 100;
    static constexpr quint32 wanMetric = 200;

    static void run(const std::function<void(NetworkNamespace&)>& body, NamespaceWiring wiring = {});

    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;
    ~NetworkNamespace();

    // Whether the calling thread is in this namespace, which is not the machine's own. Assert
    // it before changing anything.
    bool isolated() const;

    quint32 lanIndex() const { return lanIndex_; }
    quint32 wanIndex() const { return wanIndex_; }

    // Runs `ip` with the arguments in this namespace or in the gateways' one; false when it
    // fails. Its error output goes to the test's.
    bool ip(const QStringList& arguments) const;
    bool gatewayIp(const QStringList& arguments) const;
    // What `ip` prints here, trimmed; empty when it fails.
    QString ipOutput(const QStringList& arguments) const;

    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };

private:
    NetworkNamespace(Identity host, int gatewayFd);
    static int runInside(Identity host, const std::function<void(NetworkNamespace&)>& body,
                         const NamespaceWiring& wiring, std::string& problem);
    int wire(const NamespaceWiring& wiring, std::string& problem);

    Identity host_;
    Identity own_;
    int gatewayFd_ = -1;
    quint32 lanIndex_ = 0;
    quint32 wanIndex_ = 0;
};

} // namespace qovane
