#pragma once

#include <QString>

namespace qovane {

// Resolves the name with the system resolver and writes the first IPv4 address of the answer
// as dotted text. On failure answers false and leaves `address` as it was. A dotted address
// resolves to itself without asking the resolver.
bool resolveHostIpv4(const QString& hostName, QString& address);

} // namespace qovane
