#pragma once

#include <QString>

namespace qovane {

// Forward rows hold addresses in network byte order: the first dotted octet is the
// lowest-order byte.

// Reads the first four parts between "." and places each one into the top byte after shifting
// the value so far right by 8 bits. A part that does not read as an integer (missing and empty
// parts included) resets the value to 0 and the parts after it are still placed, so any text
// whose last part is bad gives 0.0.0.0.
quint32 routeValueFromText(const QString& text);

// The four octets in decimal, lowest-order byte first, joined by "." without padding.
QString routeValueToText(quint32 value);

} // namespace qovane
