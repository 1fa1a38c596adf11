#pragma once

#include <QString>

#include <functional>
#include <utility>

namespace qovane {

class DnsConfig;
class NetworkJournal;
class RouteTable;
struct DnsSessionState;

struct DnsManagerContext {
    // Only the DNS part of the session record: the servers found and which are in force.
    DnsSessionState& dnsState;
    RouteTable& routes;
    DnsConfig& dns;
    // The client address of the running connection's PPP IP projection; empty when it cannot
    // be read.
    std::function<QString()> vpnClientAddress;
    // Where each adapter's earlier servers are recorded before the first write, so that the
    // next start can put them back after a crash; none records nothing.
    NetworkJournal* journal = nullptr;
    // Told when the session's preset could not be put on an adapter, so the user learns why
    // the chosen servers are not the ones in use; none tells nobody.
    std::function<void()> presetRefused;
};

// Makes the local and the VPN adapter use the chosen DNS servers while a session is up, and
// gives the local adapter its own servers back afterwards.
//
// A write the system refuses stops the operation at once and answers false: the state is left
// as it was before that write, so the caller can skip its remaining steps and a later restore
// still sees that the local adapter needs one. Every other outcome answers true.
class DnsManager {
public:
    // Given to a write, this text clears "NameServer" so the adapter falls back to DHCP.
    static constexpr QLatin1String clearText{"aa"};

    explicit DnsManager(DnsManagerContext context) : context_(std::move(context)) {}

    // Start-up discovery of the local gateway, the local adapter and its servers. False only
    // when the forward table cannot be read or holds no row; when no adapter uses the gateway,
    // the adapter and its servers stay as they were.
    bool discoverLocalDns();

    // An empty text does nothing. Without a local adapter nothing is written, yet the state
    // still records that a write took place.
    bool setLocalDns(const QString& servers);

    // The VPN adapter is the one whose address is exactly the connection's client address;
    // when there is none nothing is written, yet the state still records a write.
    bool setVpnDns(const QString& servers);

    // After a successful dial: the preset on both adapters, once per session. A refusal is
    // told once, whichever adapter refused.
    bool applySessionDns();

    // At session end and at exit: the local adapter's start-up servers, or DHCP's.
    bool restoreLocalDns();

    // The local gateway found at start-up, as dotted text.
    QString startupGateway() const { return startupGateway_; }

private:
    bool writeNameServer(const QString& adapter, const QString& servers);
    QString adapterWithGateway(const QString& gateway) const;
    QString adapterWithAddress(const QString& address) const;
    void readLocalServers();

    DnsManagerContext context_;
    QString startupGateway_;
};

} // namespace qovane
