#pragma once

#include "core/config/ProtocolConstants.h"

#include <QString>

namespace qovane {

// Line address as sent in the line list: three rounds, each swapping the first two pieces of
// its width and then Base64-decoding.
QString unscrambleLineAddress(const QString& text, const ScrambleConstants& constants);
QString scrambleLineAddress(const QString& address, const ScrambleConstants& constants);

// Issued dial password: some plain Base64 decodings, then four rounds; before the third round
// a few leading filler characters are removed.
QString unscramblePassword(const QString& text, const ScrambleConstants& constants);
QString scramblePassword(const QString& password, const ScrambleConstants& constants);

} // namespace qovane
