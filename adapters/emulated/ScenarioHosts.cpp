/*
 * Parses the scenario INI once into sections of trimmed keys and values, then answers each lookup
 * from the host's own section before the default one.
 */
#include "adapters/emulated/ScenarioHosts.h"

#include "core/text/IniText.h"

namespace qovane {

ScenarioHosts::ScenarioHosts(const QString& scenarioIni) {
    for (const IniEntry& entry : parseIniText(scenarioIni).entries)
        sections_[entry.section.trimmed()][entry.key.trimmed()] = entry.value.trimmed();
}

std::optional<QString> ScenarioHosts::value(const QString& address, const QString& key) const {
    for (const QString& section : {QStringLiteral("host ") + address, QStringLiteral("default")}) {
        const auto found = sections_.find(section);
        if (found == sections_.end())
            continue;
        const auto value = found->second.find(key);
        if (value != found->second.end())
            return value->second;
    }
    return std::nullopt;
}

} // namespace qovane
