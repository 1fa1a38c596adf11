#pragma once

#include "server/IssuedSecrets.h"

#include <QByteArray>
#include <QList>

namespace qovane::service::ppp {

// The service owns the lines between these two in a pppd secrets file; every other line
// belongs to the operator.
inline constexpr char blockBegin[] = "# qovane-service issued credentials: begin";
inline constexpr char blockEnd[] = "# qovane-service issued credentials: end";

// A value as one double-quoted word the way pppd reads its secrets files: the UTF-8 bytes,
// with backslash, double quote and control bytes escaped (control bytes as three octal
// digits, so a digit after one cannot join the escape).
QByteArray quotedWord(const QString& value);

// Whether pppd reads the credential back exactly: a NUL byte would cut a word short, and a
// secret beginning "@/" is taken as the name of a file holding the secret.
bool canCarry(const IssuedSecret& secret);

// Both marker lines and, between them, one line per credential pppd can carry:
//     "NAME" * "PASSWORD" * # issued 2030-06-15T04:00:00.000Z
// Any client, any server, any address; the trailing comment lets a restarted service tell
// the credential's age.
QByteArray renderBlock(const QList<IssuedSecret>& secrets);

// The file's text with the service's block replaced by `block` (rendered as above), or the
// block appended when the file has none. Operator lines stay byte for byte, in order. A
// marker line without its partner is dropped alone: the lines after it may be the operator's.
QByteArray mergeBlock(const QByteArray& fileText, const QByteArray& block);

// The credentials in the file's block, as an earlier run wrote them; lines that do not read
// as one are left out.
QList<IssuedSecret> readBlock(const QByteArray& fileText);

} // namespace qovane::service::ppp
