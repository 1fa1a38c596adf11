/*
 * These tests pin down the text the service keeps in a pppd secrets file. quotedWord escapes one
 * word, and renderBlock wraps one line per IssuedSecret between the begin and end markers.
 * canCarry drops credentials pppd would read differently, and mergeBlock swaps that block into the
 * operator's file. readBlock recovers the secrets from a complete block. The later tests feed
 * renderBlock's output to mergeBlock and readBlock, so together they check the full round trip.
 */
#include "server/PppSecretsText.h"
#include "tests/support/QtPrinters.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace qovane::service {
namespace {

// This is a UTC instant, so rendered lines show it as 04:00:00.000Z, and adding 1500 ms gives
// 04:00:01.500Z.
const qint64 issuedAt = QDateTime(QDate(2030, 6, 15), QTime(4, 0), Qt::UTC).toMSecsSinceEpoch();
// Each marker carries its newline, so a block with no entries is exactly begin + end.
const QByteArray begin = QByteArray(ppp::blockBegin) + '\n';
const QByteArray end = QByteArray(ppp::blockEnd) + '\n';

struct QuoteCase {
    QString value;
    QByteArray quoted;
};

// What pppd's word reader turns back into the value: backslash escapes for the quote and the
// backslash, three octal digits for control bytes, every other byte as it is.
TEST(PppSecretsText, WordsAreQuotedTheWayPppdReadsThem) {
    // Non-ASCII text comes out as raw UTF-8 bytes inside the quotes. Control bytes always take
    // three octal digits, so in "\t1" the escape \011 ends before the 1 and the 1 stays a plain
    // digit.
    const QuoteCase cases[] = {
        {QStringLiteral("qvdemo"), R"("qvdemo")"},
        {QString(), R"("")"},
        {QStringLiteral("say \"hi\""), R"("say \"hi\"")"},
        {QStringLiteral("back\\slash"), R"("back\\slash")"},
        {QStringLiteral("two words"), R"("two words")"},
        {QStringLiteral("#not-a-comment"), R"("#not-a-comment")"},
        {QStringLiteral("'single'"), R"("'single'")"},
        {QStringLiteral("line\nbreak"), R"("line\012break")"},
        {QStringLiteral("\t1"), R"("\0111")"}, // a digit after the escape stays a digit
        {QStringLiteral("del\x7f"), R"("del\177")"},
        {QStringLiteral("cr\r"), R"("cr\015")"},
        {QStringLiteral("张三"), "\"\xe5\xbc\xa0\xe4\xb8\x89\""},
    };
    // The streamed value names the failing case in the test output.
    for (const QuoteCase& c : cases)
        EXPECT_EQ(ppp::quotedWord(c.value), c.quoted) << c.value.toStdString();
}

TEST(PppSecretsText, TheBlockListsEachCredentialForAnyServerAndAddress) {
    // The second secret's name and password need escaping, and its time is 1.5 s later.
    const QList<IssuedSecret> secrets = {
        {QStringLiteral("qvdemo"), QStringLiteral("Ab3dEf6hIj9k"), issuedAt},
        {QStringLiteral("qv\"odd\""), QStringLiteral("p w\\"), issuedAt + 1500},
    };
    // Each line reads quoted name, star, quoted password, star, then "# issued" and the UTC time
    // to the millisecond. Lines appear in list order.
    EXPECT_EQ(ppp::renderBlock(secrets), begin +
                                             R"("qvdemo" * "Ab3dEf6hIj9k" * # issued 2030-06-15T04:00:00.000Z)"
                                             "\n" +
                                             R"("qv\"odd\"" * "p w\\" * # issued 2030-06-15T04:00:01.500Z)"
                                             "\n" +
                                             end);
    // Even with no secrets, both marker lines are written.
    EXPECT_EQ(ppp::renderBlock({}), begin + end);
}

// A password starting with '@' is refused while an '@' inside it is kept. A NUL in either word is
// refused, and so is an empty name.
TEST(PppSecretsText, CredentialsPppdWouldMisreadAreLeftOut) {
    const struct {
        IssuedSecret secret;
        bool carried;
    } cases[] = {
        {{QStringLiteral("qvdemo"), QStringLiteral("@/etc/shadow"), issuedAt}, false},
        {{QStringLiteral("qvdemo"), QStringLiteral("pass@/word"), issuedAt}, true},
        {{QStringLiteral("qvdemo"), QStringLiteral("cut") + QChar(0) + QStringLiteral("short"), issuedAt}, false},
        {{QStringLiteral("qv") + QChar(0), QStringLiteral("secret"), issuedAt}, false},
        {{QString(), QStringLiteral("secret"), issuedAt}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ppp::canCarry(c.secret), c.carried) << c.secret.password.toStdString();
        // A refused secret is silently dropped, leaving an empty block, rather than failing the
        // render.
        EXPECT_EQ(ppp::renderBlock({c.secret}) == begin + end, !c.carried) << c.secret.password.toStdString();
    }
}

struct MergeCase {
    const char* what;
    QByteArray file;
    QByteArray merged;
};

TEST(PppSecretsText, MergingReplacesOnlyTheServicesBlock) {
    // Each merge case swaps in this one-entry block.
    const QByteArray block = ppp::renderBlock({{QStringLiteral("qvnew"), QStringLiteral("new"), issuedAt}});
    const QByteArray old = begin +
                           R"("qvold" * "old" * # issued 2030-06-14T04:00:00.000Z)"
                           "\n" +
                           end;
    const QByteArray bob = "bob * \"bobs secret\" *\n";
    // Bytes outside a complete begin/end pair belong to the operator and are kept as they are. The
    // first complete pair is replaced in place. Markers without a partner are dropped. A marker
    // only counts when it is the whole line, so text after it or a "# " before it keeps the line.
    // With no block present, the new block is appended, with a newline added first if the file
    // lacks a final one. CRLF markers are still found, but the new block is written with LF.
    const MergeCase cases[] = {
        {"no file yet", "", block},
        {"operator lines only", "# static accounts\n" + bob, "# static accounts\n" + bob + block},
        {"no final newline", "alice * pw *", "alice * pw *\n" + block},
        {"block in the middle", bob + old + "alice * pw *\n", bob + block + "alice * pw *\n"},
        {"block in the middle, no final newline", bob + old + "alice * pw *", bob + block + "alice * pw *"},
        {"block at the end", bob + old, bob + block},
        {"two blocks keep the first place", bob + old + "alice * pw *\n" + old, bob + block + "alice * pw *\n"},
        {"begin without end", bob + begin + "alice * pw *\n", bob + "alice * pw *\n" + block},
        {"end without begin", bob + end + "alice * pw *\n", bob + "alice * pw *\n" + block},
        {"begin twice", begin + bob + old, bob + block},
        {"windows line ends", "alice * pw *\r\n" + QByteArray(old).replace('\n', "\r\n"), "alice * pw *\r\n" + block},
        {"marker-like comments are the operator's", QByteArray(ppp::blockBegin) + " (kept)\n# " + ppp::blockEnd + "\n",
         QByteArray(ppp::blockBegin) + " (kept)\n# " + ppp::blockEnd + "\n" + block},
        {"bytes that are not UTF-8", "caf\xe9 * \"\xff\xfe\" *\n", "caf\xe9 * \"\xff\xfe\" *\n" + block},
        {"blank lines and indentation", "\n  carol   *  pw  *  \n\n", "\n  carol   *  pw  *  \n\n" + block},
    };
    for (const MergeCase& c : cases)
        EXPECT_EQ(ppp::mergeBlock(c.file, block), c.merged) << c.what;
}

// Merging is idempotent, including when the file's only marker is a trailing begin with no end.
TEST(PppSecretsText, MergingTwiceChangesNothingMore) {
    const QByteArray block = ppp::renderBlock({{QStringLiteral("qvnew"), QStringLiteral("new"), issuedAt}});
    for (const QByteArray& file : {QByteArray("bob * pw *"), QByteArray("bob * pw *\n") + begin, QByteArray()}) {
        const QByteArray once = ppp::mergeBlock(file, block);
        EXPECT_EQ(ppp::mergeBlock(once, block), once) << file.toStdString();
    }
}

// Escaped characters, non-ASCII names, a leading '#', an empty password and per-millisecond times
// all read back equal, even with operator lines around the block.
TEST(PppSecretsText, TheBlockReadsBackAsWritten) {
    const QList<IssuedSecret> secrets = {
        {QStringLiteral("qvdemo"), QStringLiteral("Ab3dEf6hIj9k"), issuedAt},
        {QStringLiteral("qv\"odd\"\\"), QStringLiteral("tab\tnew\nline\x7f 1"), issuedAt + 1},
        {QStringLiteral("qv张三"), QStringLiteral("#密码"), issuedAt + 2},
        {QStringLiteral("qvempty"), QString(), issuedAt + 3},
    };
    const QByteArray file = "bob * pw *\n" + ppp::renderBlock(secrets) + "alice * pw *\n";
    EXPECT_EQ(ppp::readBlock(file), secrets);
}

TEST(PppSecretsText, ReadingSkipsWhatIsNotTheServicesOwn) {
    const QByteArray entry = R"("qvdemo" * "pw" * # issued 2030-06-15T04:00:00.000Z)"
                             "\n";
    // Each damaged line sits before a good entry. The good entry must still be read, so a line is
    // skipped when its issue time is missing or unreadable, a quote is unbalanced, the words are
    // unquoted, or the server column is not '*'.
    const QByteArray damaged[] = {
        R"("qvdemo" * "pw" *)"
        "\n",
        R"("qvdemo" * "pw" * # issued yesterday)"
        "\n",
        R"("qvdemo * "pw" * # issued 2030-06-15T04:00:00.000Z)"
        "\n",
        R"(qvdemo * pw * # issued 2030-06-15T04:00:00.000Z)"
        "\n",
        R"("qvdemo" server "pw" * # issued 2030-06-15T04:00:00.000Z)"
        "\n",
        "\n",
    };
    for (const QByteArray& line : damaged)
        EXPECT_EQ(ppp::readBlock(begin + line + entry + end),
                  QList<IssuedSecret>({{QStringLiteral("qvdemo"), QStringLiteral("pw"), issuedAt}}))
            << line.toStdString();
    // The same line outside a complete block is an operator's.
    EXPECT_TRUE(ppp::readBlock(entry + begin + end).isEmpty());
    // A begin with no end is not a block, so nothing is read.
    EXPECT_TRUE(ppp::readBlock(begin + entry).isEmpty());
}

} // namespace
} // namespace qovane::service
