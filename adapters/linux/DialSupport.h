#pragma once

#include "adapters/linux/PppOptions.h"

#include <QString>

namespace qovane {

// Where the programs a dial runs are found; tests point them elsewhere.
struct PppPrograms {
    QString pppd = QStringLiteral("/usr/sbin/pppd");
    QString pptp = QStringLiteral("/usr/sbin/pptp");
    QString xl2tpd = QStringLiteral("/usr/sbin/xl2tpd");
    QString devicePpp = QStringLiteral("/dev/ppp");
};

// Why a tunnel of that kind cannot be dialled on this system, naming the package or kernel
// module to install; empty when it can.
QString missingDialSupport(const PppPrograms& programs, TunnelKind kind);

} // namespace qovane
