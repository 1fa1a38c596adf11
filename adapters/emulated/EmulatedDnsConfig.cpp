/*
 * Keeps each adapter's name server values in a hash, seeded from a scenario's [lan] section.
 * setNameServer records each accepted write in order and counts the ones refused while refusal is
 * on.
 */
#include "adapters/emulated/EmulatedDnsConfig.h"

#include "core/text/IniText.h"

namespace qovane {
namespace {

// The first matching key in [lan] wins; a key present with an empty value returns that empty
// value, not the fallback.
QString lanValue(const IniText& ini, const QString& key, const QString& fallback) {
    for (const IniEntry& entry : ini.entries) {
        if (entry.section == QLatin1String("lan") && entry.key == key)
            return entry.value;
    }
    return fallback;
}

} // namespace

EmulatedDnsConfig EmulatedDnsConfig::fromScenario(const QString& iniText) {
    const IniText ini = parseIniText(iniText);
    EmulatedDnsConfig config;
    config.setAdapter(lanValue(ini, QStringLiteral("adapter"), QStringLiteral("eth0")),
                      lanValue(ini, QStringLiteral("nameserver"), QStringLiteral("192.0.2.53,192.0.2.54")),
                      lanValue(ini, QStringLiteral("dhcp_nameserver"), QString()));
    return config;
}

std::optional<QString> EmulatedDnsConfig::nameServer(const QString& adapter) const {
    const auto found = adapters_.constFind(adapter);
    if (found == adapters_.constEnd())
        return std::nullopt;
    return found->nameServer;
}

std::optional<QString> EmulatedDnsConfig::dhcpNameServer(const QString& adapter) const {
    const auto found = adapters_.constFind(adapter);
    if (found == adapters_.constEnd())
        return std::nullopt;
    return found->dhcpNameServer;
}

// A refused write leaves adapters_ and writes_ untouched. An accepted one creates a missing
// adapter, with an empty DHCP value.
bool EmulatedDnsConfig::setNameServer(const QString& adapter, const QString& servers) {
    if (refuseWrites_) {
        ++refusedWrites_;
        return false;
    }
    adapters_[adapter].nameServer = servers;
    writes_.append({adapter, servers});
    return true;
}

// insert replaces both values of an adapter that already exists.
void EmulatedDnsConfig::setAdapter(const QString& adapter, const QString& nameServer, const QString& dhcpNameServer) {
    adapters_.insert(adapter, {nameServer, dhcpNameServer});
}

} // namespace qovane
