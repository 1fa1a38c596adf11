/*
 * Answers echo requests from each host's scenario ping settings, blocking the caller for the round
 * trip or the timeout.
 */
#include "adapters/emulated/EmulatedEchoService.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qovane {

EmulatedEchoService::EmulatedEchoService(const QString& scenarioIni) : hosts_(scenarioIni) {}

EmulatedEchoService::Host EmulatedEchoService::hostFor(const QString& address) const {
    Host host;
    if (auto value = hosts_.value(address, QStringLiteral("ping")))
        host.replies = value->compare(QLatin1String("silent"), Qt::CaseInsensitive) != 0;
    if (auto value = hosts_.value(address, QStringLiteral("ping_ms")))
        host.roundTripMs = std::max(0, value->toInt());
    return host;
}

// Payload size and TTL are ignored. With ping_ms 40 and a 30 ms timeout, it sleeps 30 ms and
// returns none; with 100 ms, it sleeps and returns 40.
std::optional<int> EmulatedEchoService::echo(const QString& host, int, int, int timeoutMs) {
    const Host target = hostFor(host.trimmed());
    const int timeout = std::max(0, timeoutMs);
    const bool answered = target.replies && target.roundTripMs <= timeout;
    std::this_thread::sleep_for(std::chrono::milliseconds(answered ? target.roundTripMs : timeout));
    return answered ? std::optional(target.roundTripMs) : std::nullopt;
}

} // namespace qovane
