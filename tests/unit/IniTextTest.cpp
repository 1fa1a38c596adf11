/*
 * Tests parseIniText with table-driven cases. Each IniCase gives the text, the sections expected
 * in order, every entry with its section, key, value and line, and the first error line and text
 * if there is one. expectParsed compares all of these field by field, so a case fails on any
 * extra, missing or misnumbered entry. The cases fix trimming, the comment rules, the unnamed
 * leading section, error reporting that keeps reading after a bad line, and CR LF input.
 */
#include "core/text/IniText.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace qovane {
namespace {

struct ExpectedEntry {
    const char* section;
    const char* key;
    const char* value;
    // One-based line number in the text, counting comment and blank lines.
    int line;
};

struct IniCase {
    const char* name;
    QString text;
    std::vector<const char*> sections;
    std::vector<ExpectedEntry> entries;
    // An errorLine of 0 and an empty errorText mean the text must parse without error.
    int errorLine = 0;
    const char* errorText = "";
};

void expectParsed(const IniCase& c) {
    SCOPED_TRACE(c.name);
    const IniText ini = parseIniText(c.text);

    // Sizes are asserted first so the loops below never index past either list.
    ASSERT_EQ(ini.sections.size(), qsizetype(c.sections.size()));
    for (std::size_t i = 0; i < c.sections.size(); ++i)
        EXPECT_EQ(ini.sections.at(qsizetype(i)), QString::fromUtf8(c.sections[i])) << "section #" << i;

    ASSERT_EQ(ini.entries.size(), qsizetype(c.entries.size()));
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const IniEntry& actual = ini.entries.at(qsizetype(i));
        const ExpectedEntry& expected = c.entries[i];
        EXPECT_EQ(actual.section, QString::fromUtf8(expected.section)) << "entry #" << i;
        EXPECT_EQ(actual.key, QString::fromUtf8(expected.key)) << "entry #" << i;
        EXPECT_EQ(actual.value, QString::fromUtf8(expected.value)) << "entry #" << i;
        EXPECT_EQ(actual.line, expected.line) << "entry #" << i;
    }

    EXPECT_EQ(ini.errorLine, c.errorLine);
    EXPECT_EQ(ini.errorText, QString::fromUtf8(c.errorText));
}

TEST(ParseIniText, ReadsSectionsAndEntries) {
    // A repeated header [b] is listed once, but entry z still belongs to b. Inside a line, ';' or
    // '#' starts a comment only after white space, so url and list keep their text while cut and
    // hash lose the note.
    const std::vector<IniCase> cases = {
        {"empty text", QString(), {}, {}},
        {"sections keep order of first appearance, repeats are not listed again",
         QStringLiteral("[b]\nx=1\n[a]\ny=2\n[b]\nz=3\n"),
         {"b", "a"},
         {{"b", "x", "1", 2}, {"a", "y", "2", 4}, {"b", "z", "3", 6}}},
        {"entries before any header belong to the unnamed section",
         QStringLiteral("top = 1\n[s]\ninner = 2\n"),
         {"s"},
         {{"", "top", "1", 1}, {"s", "inner", "2", 3}}},
        {"white space around headers, keys and values is dropped",
         QStringLiteral("  [  spaced  ]  \n  key   =   some value  \n"),
         {"spaced"},
         {{"spaced", "key", "some value", 2}}},
        {"only the first '=' separates key from value",
         QStringLiteral("[s]\nk = a=b\n"),
         {"s"},
         {{"s", "k", "a=b", 2}}},
        {"empty value", QStringLiteral("[s]\nk =\n"), {"s"}, {{"s", "k", "", 2}}},
        {"comments and blank lines are skipped but still counted",
         QStringLiteral("; first\n# second\n\n[s]\n   ; indented\nk = v\n"),
         {"s"},
         {{"s", "k", "v", 6}}},
        {"a comment needs white space before it inside a line",
         QStringLiteral("[s]\nurl = http://h/#frag\nlist = a;b\ncut = v ;note\nhash = w\t#note\n"),
         {"s"},
         {{"s", "url", "http://h/#frag", 2}, {"s", "list", "a;b", 3}, {"s", "cut", "v", 4}, {"s", "hash", "w", 5}}},
    };
    for (const IniCase& c : cases)
        expectParsed(c);
}

TEST(ParseIniText, ReportsFirstLineThatIsNeitherHeaderNorEntry) {
    // A bad line is reported with its text trimmed and does not stop parsing, so later entries
    // still come out. An unclosed header adds no section, so k falls into the unnamed section.
    const std::vector<IniCase> cases = {
        {"word without '='",
         QStringLiteral("[s]\nk = v\n  stray words  \nlater = 1\n"),
         {"s"},
         {{"s", "k", "v", 2}, {"s", "later", "1", 4}},
         3,
         "stray words"},
        {"missing key before '='", QStringLiteral("[s]\n= v\n"), {"s"}, {}, 2, "= v"},
        {"unclosed header", QStringLiteral("[s\nk = v\n"), {}, {{"", "k", "v", 2}}, 1, "[s"},
        {"only the first bad line is reported", QStringLiteral("bad one\nbad two\n"), {}, {}, 1, "bad one"},
    };
    for (const IniCase& c : cases)
        expectParsed(c);
}

// Files edited on Windows end their lines with CR LF; the CR must not end up in headers,
// values or the reported text.
TEST(ParseIniText, AcceptsCrLfLineEndings) {
    const std::vector<IniCase> cases = {
        {"headers and entries",
         QStringLiteral("[a]\r\nk = v\r\n\r\n[b]\r\nx = 1 ; note\r\ny = p;q\r\n"),
         {"a", "b"},
         {{"a", "k", "v", 2}, {"b", "x", "1", 5}, {"b", "y", "p;q", 6}}},
        {"bad line", QStringLiteral("[a]\r\nnonsense\r\n"), {"a"}, {}, 2, "nonsense"},
        {"last line without line end", QStringLiteral("[a]\r\nk = v"), {"a"}, {{"a", "k", "v", 2}}},
    };
    for (const IniCase& c : cases)
        expectParsed(c);
}

} // namespace
} // namespace qovane
