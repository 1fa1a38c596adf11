/*
 * Tests LineCatalog parsing and its case-insensitive lookups, buildLineRecord, buildRegionRecords,
 * and loadCatalog on a SessionState. Hosts are scrambled with scrambleLineAddress before parsing
 * and the same default ScrambleConstants go to every build call. The records must show the plain
 * host, so each record test also checks that scrambling and building agree. Table-driven cases
 * cover line endings, trimming, nameless entries, repeated names and answers that are no
 * catalogue, such as an HTML error page.
 */
#include "engine/lines/LineCatalog.h"
#include "engine/lines/LineRecord.h"
#include "tests/support/QtPrinters.h"

#include "engine/common/SessionState.h"

#include <gtest/gtest.h>

namespace qovane {

// Lets GoogleTest print a LineRecord field by field when an EXPECT_EQ on records fails. It sits in
// qovane rather than the unnamed namespace so lookup by argument type finds it.
void PrintTo(const LineRecord& r, std::ostream* out) {
    *out << '{';
    // losttimes is a number, so it is turned into text to share the loop.
    for (const QString& field : {r.ip, r.name, r.delay, r.lostpacket, r.sendtimes, QString::number(r.losttimes),
                                 r.onlinerate, r.l2tpstatus, r.marknum, r.mode, r.modekey})
        *out << '"' << field.toStdString() << "\" ";
    *out << '}';
}

namespace {

// One set of default constants is passed to both scrambled() and every build call, so the
// recovered host matches the written one.
const ScrambleConstants constants{};

QString scrambled(const char* host) {
    return scrambleLineAddress(QString::fromUtf8(host), constants);
}

// Builds an expected record with only the fields cut from a value. delay, lostpacket, sendtimes
// and losttimes keep their defaults, which a freshly built record also has.
LineRecord row(const char* name, const char* ip, const char* onlinerate, const char* marknum, const char* l2tpstatus,
               const char* mode, const char* modekey) {
    LineRecord record;
    record.ip = QString::fromUtf8(ip);
    record.name = QString::fromUtf8(name);
    record.onlinerate = QString::fromUtf8(onlinerate);
    record.marknum = QString::fromUtf8(marknum);
    record.l2tpstatus = QString::fromUtf8(l2tpstatus);
    record.mode = QString::fromUtf8(mode);
    record.modekey = QString::fromUtf8(modekey);
    return record;
}

// Each value reads host, online rate, marknum, l2tpstatus|mode and an optional modekey. The text
// adds a leading comment, blanks around '=', a trailing comma, an empty value (香港 03) and a fifth
// field.
QString workedExample() {
    return QStringLiteral("; catalogue\n"
                          "[香港]\n"
                          "香港 01 = %1,99%,1,1|1,\n"
                          "香港 02=%2,100%,4,3|1\n"
                          "香港 03=\n"
                          "[日本]\n"
                          "日本 01=%3,97%,1,2|1\n"
                          "日本 任选=%4,95%,2,1|2,日本|01&香港\n")
        .arg(scrambled("192.0.2.11"), scrambled("192.0.2.12"), scrambled("198.51.100.7"), scrambled("198.51.100.8"));
}

TEST(LineCatalog, WorkedExampleGivesItsRegionsLinesAndRows) {
    const auto catalog = LineCatalog::parse(workedExample());

    EXPECT_EQ(catalog->regions(), QStringList({"香港", "日本"}));
    EXPECT_EQ(catalog->linesOf("香港"), QStringList({"香港 01", "香港 02", "香港 03"}));
    EXPECT_EQ(catalog->linesOf("日本"), QStringList({"日本 01", "日本 任选"}));
    EXPECT_EQ(catalog->regionCount(), 2);
    // lineCount includes 香港 03 although its value is empty. buildRegionRecords skips it, so the
    // first region yields two rows.
    EXPECT_EQ(catalog->lineCount(), 5);
    EXPECT_EQ(catalog->lineValue("香港", "香港 03"), "");

    const QList<LineRecord> hongKong = buildRegionRecords(*catalog, "香港", constants);
    const QList<LineRecord> japan = buildRegionRecords(*catalog, "日本", constants);
    EXPECT_EQ(hongKong, QList<LineRecord>({
                            row("香港 01", "192.0.2.11", "99%", "1", "1", "1", ""),
                            row("香港 02", "192.0.2.12", "100%", "4", "3", "1", ""),
                        }));
    EXPECT_EQ(japan, QList<LineRecord>({
                         row("日本 01", "198.51.100.7", "97%", "1", "2", "1", ""),
                         row("日本 任选", "198.51.100.8", "95%", "2", "1", "2", "日本|01&香港"),
                     }));
}

TEST(LineRecord, NewRecordIsUnmeasured) {
    // The value is non-empty, so a record is expected and dereferenced directly.
    const LineRecord record = *buildLineRecord("a", scrambled("192.0.2.1") + ",1%,1,1|1", constants);
    EXPECT_EQ(record.delay, "NA");
    EXPECT_EQ(record.lostpacket, "");
    EXPECT_EQ(record.sendtimes, "");
    EXPECT_EQ(record.losttimes, 0);
}

// How a document is read: which regions it lists, and the lines and values of one region.
struct DocumentCase {
    const char* label;
    const char* text;
    QStringList regions;
    const char* region;
    QStringList lines;
    QStringList values; // lineValue for each of lines
};

// Trimming removes control characters as well as blanks, and CR, LF and CR LF each end a line.
// Lines before the first header show up in no listed region, and inside a region a line without
// '=' or with an unclosed bracket becomes a nameless entry with an empty value. Unlike
// parseIniText, a ';' note after a value is kept.
const DocumentCase documentCases[] = {
    {"blanks inside brackets, blanks and control characters around the header",
     "\x01 [ 香港\t] \x1f\na=1",
     {"香港"},
     "香港",
     {"a"},
     {"1"}},
    {"blanks and control characters around '=' belong to neither side",
     "[r]\n\x01 \ta 01 \t=\t v 1 , x \x1f\r\n",
     {"r"},
     "r",
     {"a 01"},
     {"v 1 , x"}},
    {"only the first '=' cuts", "[r]\na=b=c", {"r"}, "r", {"a"}, {"b=c"}},
    {"entries before the first header", "a=1\nloose\n[r]\nc=3", {"r"}, "r", {"c"}, {"3"}},
    {"comments and blank lines anywhere",
     "; head\n\n[r]\n  ; c=1\n\t\na=1\n;[s]\n \nb=2 ; kept\n",
     {"r"},
     "r",
     {"a", "b"},
     {"1", "2 ; kept"}},
    {"LF endings", "[r]\na=1\nb=2\n", {"r"}, "r", {"a", "b"}, {"1", "2"}},
    {"CR endings", "[r]\ra=1\rb=2\r", {"r"}, "r", {"a", "b"}, {"1", "2"}},
    {"CR LF endings", "[r]\r\na=1\r\nb=2\r\n", {"r"}, "r", {"a", "b"}, {"1", "2"}},
    {"mixed endings, none at the end", "[r]\r\na=1\rb=2\nc=3", {"r"}, "r", {"a", "b", "c"}, {"1", "2", "3"}},
    {"all values empty", "[r]\na=\nb =  \n", {"r"}, "r", {"a", "b"}, {"", ""}},
    {"text without '=' is a nameless entry", "[r]\njust text\na=1", {"r"}, "r", {"", "a"}, {"", "1"}},
    {"an unclosed bracket is no header", "[r]\n[s\na=1", {"r"}, "r", {"", "a"}, {"", "1"}},
    {"repeated line names list every entry", "[r]\na=1\nA=2\na=3", {"r"}, "r", {"a", "A", "a"}, {"1", "1", "1"}},
    {"an HTML error page",
     "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>a=b</body>\r\n</html>\r\n",
     {},
     "r",
     {},
     {}},
    {"an empty answer", "", {}, "r", {}, {}},
};

TEST(LineCatalog, ReadsDocumentsByTheRules) {
    for (const DocumentCase& c : documentCases) {
        SCOPED_TRACE(c.label);
        const auto catalog = LineCatalog::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(catalog->regions(), c.regions);
        EXPECT_EQ(catalog->linesOf(c.region), c.lines);
        // lineValuesOf must match one lineValue lookup per listed name. That is why the three
        // names a, A, a all show the first value, 1.
        EXPECT_EQ(catalog->lineValuesOf(c.region), c.values);
        for (qsizetype i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(catalog->lineValue(c.region, c.lines.at(i)), c.values.at(i)) << c.lines.at(i).toStdString();
    }
}

TEST(LineCatalog, RepeatedRegionIsListedButLookupsFindTheFirst) {
    // [ r ] trims to r. All three headers are listed, unlike parseIniText's deduplicated sections,
    // but a lookup stops at the first region that matches without regard to case, so b and c are
    // never reached.
    const auto catalog = LineCatalog::parse("[r]\na=1\n[R]\nb=2\n[ r ]\nc=3\n");

    EXPECT_EQ(catalog->regions(), QStringList({"r", "R", "r"}));
    for (const char* region : {"r", "R"}) {
        SCOPED_TRACE(region);
        EXPECT_EQ(catalog->linesOf(region), QStringList({"a"}));
        EXPECT_EQ(catalog->lineValue(region, "a"), "1");
        EXPECT_EQ(catalog->lineValue(region, "b"), "");
        EXPECT_EQ(catalog->lineValue(region, "c"), "");
        EXPECT_EQ(buildRegionRecords(*catalog, region, constants).size(), 1);
    }
}

struct LookupCase {
    const char* region;
    const char* line;
    const char* value;
};

// Matching ignores case, non-ASCII letters included, but not blanks or digits. A doubled space, a
// dropped zero or a leading blank finds nothing, and a miss gives an empty string.
const LookupCase lookupCases[] = {
    {"Asia East", "Tokyo 01", "t1"}, {"asia east", "tokyo 01", "t1"}, {"ASIA EAST", "TOKYO 01", "t1"},
    {"asia east", "ärger", "ä"},     {"asia east", "ÄRGER", "ä"},     {"Asia  East", "Tokyo 01", ""},
    {"Asia East", "Tokyo 1", ""},    {"Asia East", " Tokyo 01", ""},  {"Europe", "Tokyo 01", ""},
    {"Asia East", "", ""},
};

TEST(LineCatalog, LooksUpRegionsAndLinesRegardlessOfCase) {
    const auto catalog = LineCatalog::parse("[Asia East]\nTokyo 01=t1\nÄrger=ä\n");
    for (const LookupCase& c : lookupCases)
        EXPECT_EQ(catalog->lineValue(c.region, c.line), QString::fromUtf8(c.value)) << c.region << " / " << c.line;
    EXPECT_EQ(catalog->linesOf("ASIA east"), QStringList({"Tokyo 01", "Ärger"}));
    EXPECT_EQ(catalog->linesOf("Europe"), QStringList());
}

// One value cut into a record; "%1" stands for the scrambled host.
struct ValueCase {
    const char* label;
    const char* value;
    const char* host;
    LineRecord expected;
};

// Fields are split on ',' with empty pieces dropped, so in "%1,,1,1|1," the 1 becomes the online
// rate and 1|1 becomes marknum. Only the first five fields count. The fourth is split on '|' into
// l2tpstatus and mode, and any third part is ignored. Commas alone still build a record of empty
// fields.
const ValueCase valueCases[] = {
    {"five fields", "%1,99%,1,1|2,a|b&c", "192.0.2.1", row("n", "192.0.2.1", "99%", "1", "1", "2", "a|b&c")},
    {"six and more fields", "%1,99%,5,1|1,key,extra,more", "192.0.2.1",
     row("n", "192.0.2.1", "99%", "5", "1", "1", "key")},
    {"four fields", "%1,99%,1,3|1", "192.0.2.1", row("n", "192.0.2.1", "99%", "1", "3", "1", "")},
    {"four fields and a trailing comma", "%1,99%,1,3|1,", "192.0.2.1", row("n", "192.0.2.1", "99%", "1", "3", "1", "")},
    {"an empty second field shifts the rest", "%1,,1,1|1,", "192.0.2.1", row("n", "192.0.2.1", "1", "1|1", "", "", "")},
    {"F3 without '|'", "%1,97%,1,3", "192.0.2.1", row("n", "192.0.2.1", "97%", "1", "3", "", "")},
    {"F3 with a third subfield", "%1,97%,1,1|2|9,k", "192.0.2.1", row("n", "192.0.2.1", "97%", "1", "1", "2", "k")},
    {"a host name", "%1,80%,7,2|1", "vpn.example.net", row("n", "vpn.example.net", "80%", "7", "2", "1", "")},
    {"nothing but commas", ",,,", "", row("n", "", "", "", "", "", "")},
};

TEST(LineRecord, CutsTheValueIntoFields) {
    for (const ValueCase& c : valueCases) {
        SCOPED_TRACE(c.label);
        const QString value = QString::fromUtf8(c.value).replace("%1", scrambled(c.host));
        EXPECT_EQ(buildLineRecord("n", value, constants), c.expected);
    }
}

TEST(LineRecord, EmptyValueBuildsNothing) {
    // An empty value builds no record, and buildRegionRecords leaves such lines out.
    EXPECT_FALSE(buildLineRecord("n", "", constants).has_value());
}

TEST(LineRecord, RegionRowsSkipEmptyValuesAndRepeatTheFirstValue) {
    const QString text = QStringLiteral("[r]\nempty=\na=%1,1%,1,1|1\nloose\nA=%2,2%,2,2|1\n")
                             .arg(scrambled("192.0.2.1"), scrambled("192.0.2.2"));
    const auto catalog = LineCatalog::parse(text);

    // Region R matches r. The empty= line and the nameless loose line give nothing. A looks up its
    // value by name without regard to case and finds a's, so its row repeats a's host and rate
    // under the name A.
    EXPECT_EQ(buildRegionRecords(*catalog, "R", constants), QList<LineRecord>({
                                                                row("a", "192.0.2.1", "1%", "1", "1", "1", ""),
                                                                row("A", "192.0.2.1", "1%", "1", "1", "1", ""),
                                                            }));
}

TEST(LineRecord, RegionWithoutRowsGivesNone) {
    const auto catalog = LineCatalog::parse("[r]\na=\nb=\n");
    EXPECT_EQ(buildRegionRecords(*catalog, "r", constants), QList<LineRecord>());
    EXPECT_EQ(buildRegionRecords(*catalog, "unknown", constants), QList<LineRecord>());
}

TEST(LoadCatalog, ReplacesTheSessionCatalogueWhileOldReadersKeepTheirs) {
    SessionState state;
    loadCatalog(state, "[old]\na=1\n");
    // Holds the first catalogue to show that a later load leaves it unchanged.
    const std::shared_ptr<const LineCatalog> held = state.lines.catalog;

    loadCatalog(state, "[new]\nb=2\n");

    // loadCatalog installs a new object rather than changing the shared one.
    ASSERT_NE(state.lines.catalog, held);
    EXPECT_EQ(state.lines.catalog->regions(), QStringList({"new"}));
    EXPECT_EQ(held->regions(), QStringList({"old"}));
    EXPECT_EQ(held->lineValue("old", "a"), "1");

    // Text that is no catalogue still installs an empty catalogue, so state.lines.catalog stays
    // non-null.
    loadCatalog(state, "<html>Service unavailable</html>");
    ASSERT_NE(state.lines.catalog, nullptr);
    EXPECT_EQ(state.lines.catalog->regions(), QStringList());
}

} // namespace
} // namespace qovane
