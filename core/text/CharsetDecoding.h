#pragma once

#include <QByteArray>
#include <QString>

namespace qovane {

// Whether texts in the named character set (the service's answers, "GBK" by default) can be
// decoded on this machine.
bool charsetKnown(const QByteArray& charset);

// Decodes a complete text, such as an HTTP body, from the named character set; an unknown set
// reads as UTF-8. A text with bytes that are not valid in the set comes back with at least one
// U+FFFD, so it never reads as a clean answer.
QString decodeBody(const QByteArray& bytes, const QByteArray& charset);

} // namespace qovane
