/*
 * Tests buildLineDocument, which renders LineEntry records as text with one "[region]" header for
 * each region, in the order each region first appears. Lines are grouped under their region header
 * and keep their input order. Each line is written as name=scrambled address,load,marknum,the
 * sixth and seventh fields joined by '|',modeKey, and every row ends in CRLF. The address is
 * scrambled with the given ScrambleConstants and has to unscramble back to the original. An empty
 * list gives an empty string.
 */
#include "server/LineDocument.h"
#include "tests/support/QtPrinters.h"

#include "protocol/Scramble.h"

#include <gtest/gtest.h>

namespace qovane::service {
namespace {

// Fills the load, sixth and seventh fields with fixed values ("99%", "3", "1"), so each test only
// varies region, name, host, marknum and modeKey.
LineEntry line(const QString& region, const QString& name, const QString& host,
               const QString& marknum = QStringLiteral("1"), const QString& modeKey = {}) {
    return {region, name, host, QStringLiteral("99%"), marknum, QStringLiteral("3"), QStringLiteral("1"), modeKey};
}

TEST(LineDocument, RegionsFollowTheirFirstLineAndLinesKeepTheirOrder) {
    const ScrambleConstants scramble;
    const QList<LineEntry> lines{
        line(QStringLiteral("日本"), QStringLiteral("日本01"), QStringLiteral("10.0.0.1")),
        line(QStringLiteral("香港"), QStringLiteral("香港01"), QStringLiteral("10.0.0.2")),
        line(QStringLiteral("日本"), QStringLiteral("日本02"), QStringLiteral("10.0.0.3"), QStringLiteral("8"),
             QStringLiteral("日本|01&香港")),
    };
    // The third line, in the first region, is placed under that region's header before the second
    // region's header, even though it comes after the second region's line in the input.
    const QString expected =
        QStringLiteral("[日本]\r\n") + QStringLiteral("日本01=") +
        scrambleLineAddress(QStringLiteral("10.0.0.1"), scramble) + QStringLiteral(",99%,1,3|1,\r\n") +
        QStringLiteral("日本02=") + scrambleLineAddress(QStringLiteral("10.0.0.3"), scramble) +
        QStringLiteral(",99%,8,3|1,日本|01&香港\r\n") + QStringLiteral("[香港]\r\n") + QStringLiteral("香港01=") +
        scrambleLineAddress(QStringLiteral("10.0.0.2"), scramble) + QStringLiteral(",99%,1,3|1,\r\n");
    EXPECT_EQ(buildLineDocument(lines, scramble), expected);
}

TEST(LineDocument, AddressesUnscrambleWithTheConfiguredConstants) {
    // Non-default constants check that the document really uses the constants it is given.
    const ScrambleConstants scramble{{2, 9, 4}, 1, {3, 3, 3, 3}, 2};
    const QString document =
        buildLineDocument({line(QStringLiteral("r"), QStringLiteral("n"), QStringLiteral("127.0.1.200"))}, scramble);
    // Takes the text between the first '=' and the next ',', which is the scrambled address.
    const QString address = document.section(QLatin1Char('='), 1).section(QLatin1Char(','), 0, 0);
    EXPECT_EQ(unscrambleLineAddress(address, scramble), QStringLiteral("127.0.1.200"));
    // The plain address must not appear anywhere in the document.
    EXPECT_FALSE(document.contains(QStringLiteral("127.0.1.200")));
}

TEST(LineDocument, NoLinesGiveAnEmptyDocument) {
    EXPECT_EQ(buildLineDocument({}, ScrambleConstants{}), QString());
}

} // namespace
} // namespace qovane::service
