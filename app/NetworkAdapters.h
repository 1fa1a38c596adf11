#pragma once

#include "core/ports/DnsConfig.h"
#include "core/ports/EchoService.h"
#include "core/ports/Ipv6Blocker.h"
#include "core/ports/RouteTable.h"
#include "engine/network/NetworkJournal.h"

#include <QString>

#include <memory>
#include <vector>

namespace qovane {

struct AppConfig;
class HelperConnection;
class HelperSession;
enum class PlatformKind;

// The routing table and DNS settings the client changes: the machine's own (native) or an
// in-process emulation started from the scenario file, as the configuration chooses. A client
// without root changes the machine's own through qovane-helper, which journals and undoes for
// it; it reads them itself.
struct NetworkAdapters {
    std::unique_ptr<RouteTable> routes;
    std::unique_ptr<DnsConfig> dns;
    // Latency tests' ICMP echo: real echo requests, or the scenario's delays per host.
    std::unique_ptr<EchoService> echo;
    std::unique_ptr<Ipv6Blocker> ipv6;
    // Records every change to the machine before it is made, so a run that did not end
    // cleanly can be undone by the next one; none for the emulation, which dies with the run.
    std::unique_ptr<NetworkJournal> journal;
    // The line to qovane-helper and this run's standing with it; none unless the client acts
    // on the machine without root.
    std::shared_ptr<HelperConnection> helper;
    std::shared_ptr<HelperSession> helperSession;
    // The routes, DNS and IPv6 above are changed by the helper (dialling may be, without them).
    bool networkThroughHelper = false;

    NetworkAdapters();
    NetworkAdapters(NetworkAdapters&&) noexcept;
    ~NetworkAdapters();

    // Gives back what a run that did not exit cleanly left changed. Run before anything reads
    // the routes or DNS, which would otherwise take the leftovers for the machine's own.
    RecoveryReport recoverLeftovers();
    // The default routes a run of this user left deleted through the helper, its lockout kept
    // past a crash; empty without the helper. Taken where recoverLeftovers runs.
    std::vector<ForwardRow> takeKeptLockout();
    // Tells the helper whether this user's lockout outlives a crash of the client.
    void keepLockout(bool keep);
    // The clean exit path: the helper forgets this run's changes without undoing them.
    void finish();
    // The helper's line, opened the first time an adapter needs it.
    std::shared_ptr<HelperConnection> helperLine();
};

// Whether the machine's own network or dialling, as configured, is reached through
// qovane-helper: natively, in a Linux client that does not run as root (Linux only).
bool throughHelper(PlatformKind kind);

NetworkAdapters makeNetworkAdapters(const AppConfig& config);

// The emulation's scenario file as text; empty (every key at its default) when none is
// configured or it cannot be read.
QString emulationScenario(const AppConfig& config);

} // namespace qovane
