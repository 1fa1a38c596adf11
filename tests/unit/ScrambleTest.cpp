/*
 * Checks that scrambleLineAddress and scramblePassword are undone exactly by their unscramble
 * counterparts, for text of every length from 0 to 64, under three sets of ScrambleConstants. It
 * also checks that a scrambled address neither contains the address nor equals its plain base64
 * form, and that unscrambling swaps pieces back before it decodes.
 */
#include "protocol/Scramble.h"
#include "tests/support/QtPrinters.h"

#include "core/text/Base64Text.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Builds printable ASCII from 33 to 126 with no spaces. For example, i = 0 gives '!' (33) and i =
// 1 gives '(' (40); since 7 and 94 share no factor, the pattern repeats only every 94 characters.
QString textOfLength(int length) {
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar(char16_t(33 + (i * 7) % 94)));
    return text;
}

// The default constants and two hand-picked sets; every round trip below runs under all three.
const ScrambleConstants constantSets[] = {
    ScrambleConstants{},
    ScrambleConstants{{1, 1, 1}, 0, {1, 1, 1, 1}, 0},
    ScrambleConstants{{64, 2, 9}, 3, {13, 2, 40, 7}, 11},
};

TEST(Scramble, LineAddressRoundTripsForEveryLength) {
    for (const ScrambleConstants& constants : constantSets)
        for (int length = 0; length <= 64; ++length) {
            const QString plain = textOfLength(length);
            ASSERT_EQ(unscrambleLineAddress(scrambleLineAddress(plain, constants), constants), plain)
                << "length " << length;
        }
}

TEST(Scramble, PasswordRoundTripsForEveryLength) {
    for (const ScrambleConstants& constants : constantSets)
        for (int length = 0; length <= 64; ++length) {
            const QString plain = textOfLength(length);
            ASSERT_EQ(unscramblePassword(scramblePassword(plain, constants), constants), plain) << "length " << length;
        }
}

TEST(Scramble, ScrambledFormHidesTheAddress) {
    const QString address = QStringLiteral("203.0.113.25");
    const QString scrambled = scrambleLineAddress(address, ScrambleConstants{});
    EXPECT_FALSE(scrambled.contains(address));
    EXPECT_NE(scrambled, base64EncodeText(address));
}

TEST(Scramble, UnscrambleSwapsPiecesBeforeDecoding) {
    // One round of width 2 on "TQ==" encoded with its first two pairs swapped.
    const ScrambleConstants constants{{2, 100, 100}, 0, {1, 1, 1, 1}, 0};
    // Rounds 2 and 3 with widths larger than the text swap the whole text with nothing.
    const QString twiceEncoded = base64EncodeText(base64EncodeText(QStringLiteral("M")));
    const QString thriceEncoded = base64EncodeText(twiceEncoded);
    // Builds the scrambled form by hand: the first two characters trade places with the next two,
    // and everything after stays where it was.
    const QString swapped = thriceEncoded.mid(2, 2) + thriceEncoded.left(2) + thriceEncoded.mid(4);
    EXPECT_EQ(unscrambleLineAddress(swapped, constants), QStringLiteral("M"));
}

} // namespace
} // namespace qovane
