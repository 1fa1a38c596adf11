#pragma once

#include "core/ports/Dialer.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qovane {

enum class TunnelKind { Pptp, L2tp };

// pppd has no "MPPE if the server offers it": with no require-mppe option it never accepts
// MPPE, and with one it refuses a server without. A dial that may go either way therefore tries
// MPPE first, as Windows prefers it, and dials once more without it when the server refused.
enum class MppeChoice { Require128, Require, Refuse };

// The MPPE settings to try, in order, for an entry.
std::vector<MppeChoice> mppeAttempts(const DialEntry& entry);

TunnelKind tunnelKindOf(const DialEntry& entry);

// Everything one pppd run needs besides the entry's own fields.
struct PppRun {
    QString user;
    QString password;
    MppeChoice mppe = MppeChoice::Require;
    QString logFile;
    // Names pppd's pid file (/run/ppp-LINKNAME.pid), so a later start can find a leftover pppd.
    QString linkName;
    // PPTP only: the pptp program that carries the link (pppd runs it through a shell).
    QString pptpProgram = QStringLiteral("/usr/sbin/pptp");
};

// The options file of one pppd run, one option a line. The credentials are in it, so it is
// written only where no one else can read it, and never put on a command line.
// Empty when the entry cannot be dialled safely (see isDialableHost).
QString pppOptionsText(const DialEntry& entry, const PppRun& run);

// A host name or dotted address that may stand in pppd's pty command, which a shell runs:
// letters, digits, dots and hyphens only, not starting with a hyphen.
bool isDialableHost(const QString& host);

// One word of a pppd options file: in double quotes, with backslashes and quotes escaped.
QString pppWord(const QString& text);

} // namespace qovane
