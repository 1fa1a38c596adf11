/*
 * Reads the emulated route table, DNS settings and helper session count it holds by reference, and
 * relays answer and question calls to the authority object. It owns none of them, so they must
 * outlive it.
 */
#include "tests/helper/MachineInspector.h"

#include "core/ports/RouteAddress.h"
#include "helper/HelperObject.h"
#include "tests/helper/FakePolkit.h"

namespace qovane {

QStringList MachineInspector::Routes() const {
    QStringList shown;
    // An unreadable forward table shows as an empty list, not as an error.
    for (const ForwardRow& row : routes_.forwardTable().value_or(std::vector<ForwardRow>{}))
        shown.append(routeValueToText(row.destination) + QLatin1Char('/') + routeValueToText(row.mask) +
                     QLatin1String(" via ") + routeValueToText(row.nextHop));
    return shown;
}

QString MachineInspector::NameServer(const QString& adapter) const {
    return dns_.nameServer(adapter).value_or(QStringLiteral("(no adapter)"));
}

int MachineInspector::Sessions() const {
    return helper_.sessionCount();
}

void MachineInspector::SetAnswer(const QString& answer) {
    polkit_.setAnswer(answer);
}

QStringList MachineInspector::Questions() const {
    return polkit_.questions();
}

} // namespace qovane
