#include "adapters/linux/LinuxDialServices.h"

#include <QTextStream>

namespace qovane {

std::optional<ProhibitIpSecValue> LinuxDialServices::readProhibitIpSec() const {
    if (const QString missing = missingDialSupport(programs_, TunnelKind::L2tp); !missing.isEmpty()) {
        QTextStream(stderr) << "L2TP cannot be dialled: " << missing << '\n';
        return std::nullopt;
    }
    return ProhibitIpSecValue{ProhibitIpSecValue::Kind::Number, 1};
}

bool LinuxDialServices::writeProhibitIpSec(bool) {
    return true;
}

std::vector<ProcessEntry> LinuxDialServices::processes() const {
    // No service host has to be restarted here, so none is offered.
    return {};
}

QString LinuxDialServices::readProcessCommandLine(quint32) const {
    return {};
}

bool LinuxDialServices::terminateProcess(quint32) {
    return false;
}

bool LinuxDialServices::startService(const QString&) {
    return false;
}

void LinuxDialServices::enableDebugPrivilege() {}

} // namespace qovane
