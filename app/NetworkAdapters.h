#pragma once

#include "core/ports/DnsConfig.h"
#include "core/ports/EchoService.h"
#include "core/ports/Ipv6Blocker.h"
#include "core/ports/RouteTable.h"
#include "engine/network/NetworkJournal.h"

#include <QString>

#include <memory>

namespace qovane {

struct AppConfig;

// The routing table and DNS settings the client changes: the machine's own (native) or an
// in-process emulation started from the scenario file, as the configuration chooses.
struct NetworkAdapters {
    std::unique_ptr<RouteTable> routes;
    std::unique_ptr<DnsConfig> dns;
    // Latency tests' ICMP echo: real echo requests, or the scenario's delays per host.
    std::unique_ptr<EchoService> echo;
    std::unique_ptr<Ipv6Blocker> ipv6;
    // Records every change to the machine before it is made, so a run that did not end
    // cleanly can be undone by the next one; none for the emulation, which dies with the run.
    std::unique_ptr<NetworkJournal> journal;

    // Gives back what a run that did not exit cleanly left changed. Run before anything reads
    // the routes or DNS, which would otherwise take the leftovers for the machine's own.
    RecoveryReport recoverLeftovers();
};

NetworkAdapters makeNetworkAdapters(const AppConfig& config);

// The emulation's scenario file as text; empty (every key at its default) when none is
// configured or it cannot be read.
QString emulationScenario(const AppConfig& config);

} // namespace qovane
