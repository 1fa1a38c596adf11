#pragma once

#include <QString>

namespace qovane {

// The configuration of the client's own xl2tpd instance for one L2TP dial: one LAC, dialled on
// request through the control pipe, whose pppd reads its options (and the credentials) from a
// private file. Empty when the server's name could not be written safely into the file.
QString xl2tpdConfigText(const QString& lacName, const QString& server, const QString& pppOptionsFile);

} // namespace qovane
