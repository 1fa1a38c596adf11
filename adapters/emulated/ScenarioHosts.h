#pragma once

#include <QString>

#include <map>
#include <optional>

namespace qovane {

// How the hosts of an emulated network behave, from a scenario INI text: a "[host ADDRESS]"
// section describes one host, and keys it lacks come from "[default]".
class ScenarioHosts {
public:
    explicit ScenarioHosts(const QString& scenarioIni);

    // Nothing when neither the host's section nor the default one sets the key.
    std::optional<QString> value(const QString& address, const QString& key) const;

private:
    std::map<QString, std::map<QString, QString>> sections_;
};

} // namespace qovane
