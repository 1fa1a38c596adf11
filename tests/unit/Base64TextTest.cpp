#include "core/text/Base64Text.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

TEST(Base64DecodeText, DecodesGroupsIntoOneCharacterPerByte) {
    struct Case {
        const char* name;
        QString encoded;
        QString decoded;
    };
    const Case cases[] = {
        {"full groups", "TWFu", "Man"},
        {"two padding characters give one byte", "TQ==", "M"},
        {"one padding character gives two bytes", "TWE=", "Ma"},
        {"three-character final group without padding gives two bytes", "TWFuTWE", "ManMa"},
        {"two-character final group without padding gives one byte", "TWFuTQ", "ManM"},
        {"a lone leftover character gives nothing", "TWFuT", "Man"},
        {"empty text", "", ""},
        // A third "=" is no padding: it counts as a zero character of a three-character group.
        {"only two trailing = are ignored", "TQ===", QStringLiteral("M") + QChar(u'\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base64DecodeText(c.encoded), c.decoded) << c.name;
}

TEST(Base64DecodeText, KeepsHighBytesAsCharactersWithoutCharsetDecoding) {
    // 0xE4 0xB8 0xAD is UTF-8 for one Chinese character; it must stay three byte characters.
    const QString decoded = base64DecodeText(QStringLiteral("5Lit/w=="));
    ASSERT_EQ(decoded.size(), 4);
    EXPECT_EQ(decoded.at(0).unicode(), 0xE4);
    EXPECT_EQ(decoded.at(1).unicode(), 0xB8);
    EXPECT_EQ(decoded.at(2).unicode(), 0xAD);
    EXPECT_EQ(decoded.at(3).unicode(), 0xFF);
}

TEST(Base64EncodeText, RoundTripsEveryByteValue) {
    QString bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(QChar(char16_t(value)));
    EXPECT_EQ(base64DecodeText(base64EncodeText(bytes)), bytes);
}

} // namespace
} // namespace qovane
