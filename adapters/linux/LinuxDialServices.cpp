/*
 * Reports L2TP as ready exactly when missingDialSupport names nothing missing for the configured
 * PPP programs.
 */
#include "adapters/linux/LinuxDialServices.h"

#include <QTextStream>

namespace qovane {

L2tpReadiness LinuxDialServices::l2tpReadiness() const {
    if (const QString missing = missingDialSupport(programs_, TunnelKind::L2tp); !missing.isEmpty()) {
        QTextStream(stderr) << "L2TP cannot be dialled: " << missing << '\n';
        return L2tpReadiness::Unsupported;
    }
    return L2tpReadiness::Ready;
}

} // namespace qovane
