/*
 * Answers IPv4 literals directly and otherwise does a blocking QHostInfo lookup, taking the first
 * IPv4 address in the answer.
 */
#include "core/text/ResolveHost.h"

#include <QHostAddress>
#include <QHostInfo>

namespace qovane {

bool resolveHostIpv4(const QString& hostName, QString& address) {
    QHostAddress literal;
    // An IPv6 literal parses but fails the protocol check and goes on to the resolver.
    if (literal.setAddress(hostName) && literal.protocol() == QAbstractSocket::IPv4Protocol) {
        address = literal.toString();
        return true;
    }
    if (hostName.isEmpty())
        return false;
    const QHostInfo info = QHostInfo::fromName(hostName);
    if (info.error() != QHostInfo::NoError)
        return false;
    for (const QHostAddress& candidate : info.addresses()) {
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            address = candidate.toString();
            return true;
        }
    }
    return false;
}

} // namespace qovane
