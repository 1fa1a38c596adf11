/*
 * Builds xl2tpd configuration text for one LAC that dials the given server on request, with no
 * redial or autodial, and reads its PPP options from the given file.
 */
#include "platform/linux/Xl2tpdConfig.h"

#include "platform/linux/PppOptions.h"

namespace qovane {

QString xl2tpdConfigText(const QString& lacName, const QString& server, const QString& pppOptionsFile) {
    // An empty string comes back when either name fails isDialableHost, so only names it accepts
    // reach the file.
    if (!isDialableHost(server) || !isDialableHost(lacName))
        return {};
    return QStringLiteral("[global]\n"
                          "access control = no\n"
                          "[lac %1]\n"
                          "lns = %2\n"
                          "pppoptfile = %3\n"
                          "length bit = yes\n"
                          "redial = no\n"
                          "autodial = no\n")
        .arg(lacName, server, pppOptionsFile);
}

} // namespace qovane
