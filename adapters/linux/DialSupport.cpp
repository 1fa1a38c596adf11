/*
 * Checks, in order, that pppd, the tunnel's own program and the PPP device are usable, and for
 * L2TP that the kernel offers PPP over L2TP sockets; only the first failure found is reported.
 */
#include "adapters/linux/DialSupport.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qovane {
namespace {

bool opens(const QString& device) {
    // Opening read-write is what a dial needs; the descriptor is closed at once, since only
    // success matters.
    const int fd = open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// The kernel's PPP-over-L2TP sockets (AF_PPPOX, PX_PROTO_OL2TP). Asking for one also loads the
// module when it is not loaded yet, as xl2tpd's own request would.
bool kernelCarriesL2tp() {
    constexpr int pppoxFamily = 24;
    constexpr int l2tpProtocol = 1;
    const int fd = socket(pppoxFamily, SOCK_DGRAM | SOCK_CLOEXEC, l2tpProtocol);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

} // namespace

QString missingDialSupport(const PppPrograms& programs, TunnelKind kind) {
    const auto missing = [](const QString& program, const char* package) {
        return QStringLiteral("%1 is missing: install the Debian package %2").arg(program, QLatin1String(package));
    };
    // pppd is needed for both kinds, while the pptp and xl2tpd checks apply only to their own
    // kind, so an L2TP check passes without pptp installed.
    if (!QFileInfo(programs.pppd).isExecutable())
        return missing(programs.pppd, "ppp");
    if (kind == TunnelKind::Pptp && !QFileInfo(programs.pptp).isExecutable())
        return missing(programs.pptp, "pptp-linux");
    if (kind == TunnelKind::L2tp && !QFileInfo(programs.xl2tpd).isExecutable())
        return missing(programs.xl2tpd, "xl2tpd");
    if (!opens(programs.devicePpp))
        return QStringLiteral("%1 cannot be opened: the kernel has no PPP support (module ppp_generic)")
            .arg(programs.devicePpp);
    if (kind == TunnelKind::L2tp && !kernelCarriesL2tp())
        return QStringLiteral("the kernel has no PPP over L2TP support (module l2tp_ppp)");
    return {};
}

} // namespace qovane
