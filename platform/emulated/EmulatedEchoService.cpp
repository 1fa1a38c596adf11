/*
 * Emulates ping answers from an INI scenario, in which a "host <address>" section overrides the
 * "default" section key by key, and echo sleeps for as long as a real wait would take.
 */
#include "platform/emulated/EmulatedEchoService.h"

#include "app/util/IniText.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qovane {
namespace {

const QString defaultSection = QStringLiteral("default");
const QString hostPrefix = QStringLiteral("host ");

} // namespace

EmulatedEchoService::EmulatedEchoService(const QString& scenarioIni) {
    // Sections, keys and values are trimmed; a later duplicate key overwrites an earlier one.
    for (const IniEntry& entry : parseIniText(scenarioIni).entries)
        sections_[entry.section.trimmed()][entry.key.trimmed()] = entry.value.trimmed();
}

EmulatedEchoService::Host EmulatedEchoService::hostFor(const QString& address) const {
    const auto lookup = [&](const QString& key) -> std::optional<QString> {
        // Host section first, default second; a key found in neither leaves the Host field at its
        // own default.
        for (const QString& section : {hostPrefix + address, defaultSection}) {
            const auto found = sections_.find(section);
            if (found == sections_.end())
                continue;
            const auto value = found->second.find(key);
            if (value != found->second.end())
                return value->second;
        }
        return std::nullopt;
    };
    Host host;
    if (auto value = lookup(QStringLiteral("ping")))
        host.replies = value->compare(QLatin1String("silent"), Qt::CaseInsensitive) != 0;
    if (auto value = lookup(QStringLiteral("ping_ms")))
        host.roundTripMs = std::max(0, value->toInt());
    return host;
}

std::optional<int> EmulatedEchoService::echo(const QString& host, int, int, int timeoutMs) {
    const Host target = hostFor(host.trimmed());
    const int timeout = std::max(0, timeoutMs);
    // A reply slower than the timeout counts as lost: with ping_ms 300 and a 200 ms timeout, echo
    // sleeps 200 and answers nullopt; with 500 it sleeps 300 and answers 300.
    const bool answered = target.replies && target.roundTripMs <= timeout;
    std::this_thread::sleep_for(std::chrono::milliseconds(answered ? target.roundTripMs : timeout));
    return answered ? std::optional(target.roundTripMs) : std::nullopt;
}

} // namespace qovane
