#pragma once

#include <QString>

#include <array>

namespace qovane {

// The constants of the two scrambling schemes the service uses for line addresses and issued
// dial passwords. Client and service must agree on them, so they come from configuration.
struct ScrambleConstants {
    std::array<int, 3> lineAddressWidths{3, 5, 7};
    int passwordLeadingDecodes = 2;
    std::array<int, 4> passwordWidths{4, 6, 3, 5};
    int passwordDroppedChars = 3;
};

// Line address as sent in the line list: three rounds, each swapping the first two pieces of
// its width and then Base64-decoding.
QString unscrambleLineAddress(const QString& text, const ScrambleConstants& constants);
QString scrambleLineAddress(const QString& address, const ScrambleConstants& constants);

// Issued dial password: some plain Base64 decodings, then four rounds; before the third round
// a few leading filler characters are removed.
QString unscramblePassword(const QString& text, const ScrambleConstants& constants);
QString scramblePassword(const QString& password, const ScrambleConstants& constants);

} // namespace qovane
