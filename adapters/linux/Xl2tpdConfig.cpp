#include "adapters/linux/Xl2tpdConfig.h"

#include "adapters/linux/PppOptions.h"

namespace qovane {

QString xl2tpdConfigText(const QString& lacName, const QString& server, const QString& pppOptionsFile) {
    if (!isDialableHost(server) || !isDialableHost(lacName))
        return {};
    // Port 0: any free UDP port, so the instance never collides with an xl2tpd of the system's.
    return QStringLiteral("[global]\n"
                          "port = 0\n"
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
