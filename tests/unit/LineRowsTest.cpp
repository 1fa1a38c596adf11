/*
 * Tests sortLineRows on the delay and text columns, along with the delayBand and delayKey helpers
 * behind the delay column's order and grouping. rowsOf gives rows increasing ids and puts the same
 * text in delay and online rate, so one list can be sorted by either column.
 */
#include "tests/support/QtPrinters.h"

#include "engine/lines/LineRows.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

std::vector<LineRow> rowsOf(const QList<std::pair<const char*, const char*>>& namesAndDelays) {
    std::vector<LineRow> rows;
    LineNodeRef id = 1;
    for (const auto& [name, delay] : namesAndDelays) {
        LineRow row{id++, {}};
        row.record.name = QString::fromUtf8(name);
        row.record.delay = QString::fromUtf8(delay);
        row.record.onlinerate = QString::fromUtf8(delay);
        rows.push_back(row);
    }
    return rows;
}

QStringList namesOf(const std::vector<LineRow>& rows) {
    QStringList names;
    for (const LineRow& row : rows)
        names.append(row.record.name);
    return names;
}

TEST(LineRows, DelaySortPutsUnmeasuredLinesLast) {
    // The numeric keys are 35, 120 and 36999999, then NA as 37000000, and the non-numeric text
    // sorts after NA. Ascending gives d, b, e, a, c, and descending is its exact reverse.
    auto rows = rowsOf({{"a", "NA"}, {"b", "120"}, {"c", "禁ping"}, {"d", "35"}, {"e", "36999999"}});
    sortLineRows(rows, delayColumn, false);
    EXPECT_EQ(namesOf(rows), QStringList({"d", "b", "e", "a", "c"}));
    sortLineRows(rows, delayColumn, true);
    EXPECT_EQ(namesOf(rows), QStringList({"c", "a", "e", "b", "d"}));
}

// Ascending keeps equal rows in place. Descending reverses the current order, so repeating it
// swaps back and forth.
TEST(LineRows, EqualKeysKeepOrderAscendingAndFlipOnEveryDescendingSort) {
    auto rows = rowsOf({{"first", "50"}, {"second", "50"}, {"third", "50"}});
    sortLineRows(rows, delayColumn, false);
    EXPECT_EQ(namesOf(rows), QStringList({"first", "second", "third"}));
    sortLineRows(rows, delayColumn, true);
    EXPECT_EQ(namesOf(rows), QStringList({"third", "second", "first"}));
    sortLineRows(rows, delayColumn, true);
    EXPECT_EQ(namesOf(rows), QStringList({"first", "second", "third"}));
}

// Plain code-unit order puts 'B' before 'a' and '1' before '9', so 100% sorts ahead of 98%.
TEST(LineRows, TextColumnsCompareCodeUnitByCodeUnit) {
    auto rows = rowsOf({{"b", "99%"}, {"B", "100%"}, {"a", "98%"}});
    sortLineRows(rows, onlineRateColumn, false);
    EXPECT_EQ(namesOf(rows), QStringList({"B", "a", "b"}));
    sortLineRows(rows, nameColumn, false);
    EXPECT_EQ(namesOf(rows), QStringList({"B", "a", "b"}));
    sortLineRows(rows, nameColumn, true);
    EXPECT_EQ(namesOf(rows), QStringList({"b", "a", "B"}));
}

TEST(LineRows, DelayBands) {
    struct Case {
        const char* delay;
        DelayBand band;
    };
    // Each band's upper bound is inclusive: 200 is Fast and 201 is Good. NA is None, and any other
    // non-numeric text is NoReply.
    const Case cases[] = {
        {"NA", DelayBand::None},         {"0", DelayBand::Fast},   {"200", DelayBand::Fast},
        {"201", DelayBand::Good},        {"250", DelayBand::Good}, {"251", DelayBand::Fair},
        {"300", DelayBand::Fair},        {"301", DelayBand::Slow}, {"禁ping", DelayBand::NoReply},
        {"Unknown", DelayBand::NoReply},
    };
    for (const Case& c : cases)
        EXPECT_EQ(delayBand(QString::fromUtf8(c.delay)), c.band) << c.delay;
    EXPECT_EQ(delayKey(QStringLiteral("NA")), 37000000);
    EXPECT_EQ(delayKey(QStringLiteral("42")), 42);
}

} // namespace
} // namespace qovane
