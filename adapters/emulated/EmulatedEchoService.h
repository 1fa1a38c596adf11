#pragma once

#include "adapters/emulated/ScenarioHosts.h"
#include "core/ports/EchoService.h"

#include <QString>

namespace qovane {

// ICMP echo of the emulated network, driven by the same scenario INI text as EmulatedDialer.
// A "[host ADDRESS]" section describes the host at that address (or name, as the caller writes
// it); keys it lacks come from "[default]":
//   ping = reply | silent (never answers)   ping_ms = 40 (round-trip time)
// The caller's thread waits out the round trip, as with a real echo, but never longer than its
// timeout; a reply slower than the timeout counts as none. Safe to call from several threads.
class EmulatedEchoService final : public EchoService {
public:
    explicit EmulatedEchoService(const QString& scenarioIni);

    std::optional<int> echo(const QString& host, int payloadBytes, int ttl, int timeoutMs) override;

private:
    struct Host {
        bool replies = true;
        int roundTripMs = 40;
    };
    Host hostFor(const QString& address) const;

    ScenarioHosts hosts_;
};

} // namespace qovane
