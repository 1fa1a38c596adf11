/*
 * On Linux, reports whether L2TP can be dialled and answers the rest of the dial-services port
 * with fixed values: no processes, no services started or ended, and an IPsec setting that is
 * reported but never written.
 */
#include "platform/linux/LinuxDialServices.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qovane {
namespace {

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

// Checks run in order and the first missing piece is reported: xl2tpd, pppd, the PPP device, then
// kernel L2TP support; an empty string means all are there.
QString LinuxDialServices::missingL2tpSupport() const {
    if (!QFileInfo(paths_.xl2tpd).isExecutable())
        return QStringLiteral("%1 is missing: install the Debian package xl2tpd").arg(paths_.xl2tpd);
    if (!QFileInfo(paths_.pppd).isExecutable())
        return QStringLiteral("%1 is missing: install the Debian package ppp").arg(paths_.pppd);
    // Opening the device read-write is the whole test; it is closed at once.
    const int device = open(QFile::encodeName(paths_.devicePpp).constData(), O_RDWR | O_CLOEXEC);
    if (device < 0)
        return QStringLiteral("%1 cannot be opened: the kernel has no PPP support (module ppp_generic)")
            .arg(paths_.devicePpp);
    close(device);
    if (!kernelCarriesL2tp())
        return QStringLiteral("the kernel has no PPP over L2TP support (module l2tp_ppp)");
    return {};
}

// A missing piece goes to stderr and gives nullopt; otherwise the same Number 1 is reported each
// time, whatever was written.
std::optional<ProhibitIpSecValue> LinuxDialServices::readProhibitIpSec() const {
    if (const QString missing = missingL2tpSupport(); !missing.isEmpty()) {
        QTextStream(stderr) << "L2TP cannot be dialled: " << missing << '\n';
        return std::nullopt;
    }
    return ProhibitIpSecValue{ProhibitIpSecValue::Kind::Number, 1};
}

bool LinuxDialServices::writeProhibitIpSec(bool) {
    // Accepts any value and changes nothing.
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
