/*
 * Tests three text helpers. splitText cuts text at a delimiter, drops empty pieces, and pads or
 * truncates the result to exactly the requested count. trimBlanks removes blanks and control
 * characters from both ends. stripSpaces removes space characters from anywhere in the text. Each
 * splitText case carries its own name, which is streamed into the failure message.
 */
#include "core/text/TextTools.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

// One splitText scenario. The expected list always holds exactly parts entries, so every case
// checks both the padding and the cut.
struct SplitCase {
    const char* name;
    QString text;
    QString delimiter;
    int parts;
    QStringList expected;
};

TEST(SplitText, CutsIntoExactlyTheRequestedParts) {
    const SplitCase cases[] = {
        {"three pieces into five", "a|b|c", "|", 5, {"a", "b", "c", "", ""}},
        {"six pieces into five loses the sixth", "1-2-3-4-5-6", "-", 5, {"1", "2", "3", "4", "5"}},
        {"no delimiter keeps the whole text", "whole text", "|", 5, {"whole text", "", "", "", ""}},
        {"adjacent delimiters give nothing between", "a||b", "|", 5, {"a", "b", "", "", ""}},
        {"leading delimiter gives no empty first piece", "|a|b", "|", 5, {"a", "b", "", "", ""}},
        {"trailing delimiter gives an empty last piece", "a|b|", "|", 5, {"a", "b", "", "", ""}},
        {"empty text is one empty piece", "", "|", 5, {"", "", "", "", ""}},
        {"empty field shifts the next ones left",
         "1.2.3.4||v-1|host:80",
         "|",
         5,
         {"1.2.3.4", "v-1", "host:80", "", ""}},
        {"the last part is a piece, not the rest", "a|b|c|d", "|", 2, {"a", "b"}},
        {"multi-character delimiter", "a&&b&&&&c", "&&", 5, {"a", "b", "c", "", ""}},
        {"delimiter is case-sensitive", "aXbxc", "x", 5, {"aXb", "c", "", "", ""}},
        {"twenty parts", "a;b", ";", 20, {"a", "b", "", "", "", "", "", "", "", "",
                                          "",  "",  "", "", "", "", "", "", "", ""}},
        {"only delimiters", "|||", "|", 5, {"", "", "", "", ""}},
    };
    // Worked case: "a||b" at "|" gives the pieces a, empty and b. The empty one is dropped,
    // leaving a and b, and three empty strings then pad the list to five.
    for (const SplitCase& c : cases)
        EXPECT_EQ(splitText(c.text, c.delimiter, c.parts), c.expected) << c.name;
}

TEST(TrimBlanks, RemovesBlanksAndControlCharactersAtBothEndsOnly) {
    // The \x01 control character is trimmed together with the tab, CR, LF and spaces, while the
    // inner space of "demo user" stays.
    EXPECT_EQ(trimBlanks(QStringLiteral(" \t\r\n demo user \x01")), QStringLiteral("demo user"));
    EXPECT_EQ(trimBlanks(QStringLiteral("        ")), QString());
    // The full-width space U+3000 counts neither as a blank nor as a control character here, so
    // the text comes back unchanged.
    EXPECT_EQ(trimBlanks(QStringLiteral("\u3000张三\u3000")), QStringLiteral("\u3000张三\u3000"));
}

TEST(StripSpaces, TurnsPaddedListingAddressIntoPlainAddress) {
    // Removing every space undoes octets that were padded to three characters, as in "  1"
    // becoming "1".
    EXPECT_EQ(stripSpaces(QStringLiteral("192.168.  1.  1")), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(stripSpaces(QStringLiteral("  0.  0.  0.  0")), QStringLiteral("0.0.0.0"));
    // Only the space character goes; the tab is kept.
    EXPECT_EQ(stripSpaces(QStringLiteral("a b\tc")), QStringLiteral("ab\tc"));
}

} // namespace
} // namespace qovane
