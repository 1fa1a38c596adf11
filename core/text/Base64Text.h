#pragma once

#include <QString>

namespace qovane {

// Standard Base64 decoding into one character per decoded byte (code 0-255), with no
// character-set decoding: the scrambled values of the service are byte strings.
// Up to two trailing "=" are ignored; a final group of two or three characters gives one or
// two bytes, a single leftover character gives nothing. Characters outside the alphabet are
// not rejected (they count as zero bits): the service is trusted to send Base64.
QString base64DecodeText(const QString& text);

// The inverse for texts of byte characters (Latin-1); padded with "=".
QString base64EncodeText(const QString& byteText);

} // namespace qovane
