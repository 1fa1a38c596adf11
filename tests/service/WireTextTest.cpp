/*
 * Checks the wire text helpers: how parseFormText splits and decodes form text, how queryFieldsOf
 * finds the query in a request target, and how encodeAnswer encodes an answer in a named charset.
 */
#include "protocol/WireText.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane::service {
namespace {

struct FormCase {
    const char* text;
    const char* name;
    QString expected;
};

TEST(WireText, FormFieldsDecode) {
    // The cases show that empty pieces between && are skipped, + becomes a space, escapes decode
    // as UTF-8, only the first = splits, and the last duplicate wins. A bare name maps to an empty
    // value, and a bad or cut-off escape is kept literally, as in "%2" after a decoded "%25".
    const FormCase cases[] = {
        {"UserID=demo&Upassword=demo123", "Upassword", QStringLiteral("demo123")},
        {"viewstr=abc&&viewuser=demo", "viewuser", QStringLiteral("demo")},
        {"viewstr=abc&&viewuser=demo", "viewstr", QStringLiteral("abc")},
        {"&&a=1&&", "a", QStringLiteral("1")},
        {"a=two+words", "a", QStringLiteral("two words")},
        {"a=plus%2Bsign", "a", QStringLiteral("plus+sign")},
        {"a=%E9%A6%99%E6%B8%AF", "a", QStringLiteral("香港")},
        {"a=x=y", "a", QStringLiteral("x=y")},
        {"a=1&a=2", "a", QStringLiteral("2")},
        {"flag&b=2", "flag", QString()},
        {"a=%ZZ%", "a", QStringLiteral("%ZZ%")},
        {"a=100%25+sure%2", "a", QStringLiteral("100% sure%2")},
        {"a=%27%3B+DROP+TABLE+accounts%3B--", "a", QStringLiteral("'; DROP TABLE accounts;--")},
    };
    for (const FormCase& c : cases)
        EXPECT_EQ(parseFormText(c.text).value(QLatin1String(c.name)), c.expected) << c.text;
}

TEST(WireText, MissingFieldsAreAbsent) {
    // Empty text and text of only separators give no fields at all.
    EXPECT_TRUE(parseFormText("").isEmpty());
    EXPECT_TRUE(parseFormText("&&&").isEmpty());
    EXPECT_FALSE(parseFormText("a=1").contains(QStringLiteral("b")));
}

TEST(WireText, QueryComesFromTheTargetAfterTheQuestionMark) {
    const FormFields fields = queryFieldsOf("/sysadmin/useradmin/vpnlistqv61032.php?viewstr=1a2b&&viewuser=%E5%BC%A0");
    EXPECT_EQ(fields.value(QStringLiteral("viewstr")), QStringLiteral("1a2b"));
    EXPECT_EQ(fields.value(QStringLiteral("viewuser")), QStringLiteral("张"));
    // A target with no '?' has no query, so no fields.
    EXPECT_TRUE(queryFieldsOf("/path/without/query").isEmpty());
}

TEST(WireText, AnswersAreEncodedInTheConfiguredCharset) {
    EXPECT_EQ(encodeAnswer(QStringLiteral("香港"), "GBK"), std::string("\xcf\xe3\xb8\xdb"));
    EXPECT_EQ(encodeAnswer(QStringLiteral("香港"), "UTF-8"), std::string("\xe9\xa6\x99\xe6\xb8\xaf"));
    EXPECT_EQ(encodeAnswer(QStringLiteral("ok"), "GBK"), "ok");
    // An unknown charset gives the same bytes as the UTF-8 case, while ASCII text is unchanged in
    // GBK.
    EXPECT_EQ(encodeAnswer(QStringLiteral("香港"), "no-such-charset"), std::string("\xe9\xa6\x99\xe6\xb8\xaf"));
}

} // namespace
} // namespace qovane::service
