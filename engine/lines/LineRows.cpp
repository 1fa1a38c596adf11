/*
 * Orders line rows by one column and maps delay texts to sort keys and colour bands. sortLineRows
 * reads delays through delayKey, while delayBand separates "NA" from the other non-numeric texts
 * that delayKey gives the same key.
 */
#include "engine/lines/LineRows.h"

#include <algorithm>
#include <utility>

namespace qovane {
namespace {

constexpr int unmeasuredKey = 37000000;

bool readsAsNumber(const QString& text, int& number) {
    bool ok = false;
    number = text.toInt(&ok);
    return ok;
}

} // namespace

int delayKey(const QString& delay) {
    int number = 0;
    return readsAsNumber(delay, number) ? number : unmeasuredKey;
}

void sortLineRows(std::vector<LineRow>& rows, int column, bool descending) {
    // Reversing first is what inverts rows with equal keys: delays A 100, B 100, C 50 become C, B,
    // A, and then sort to B, A, C.
    if (descending)
        std::reverse(rows.begin(), rows.end());
    if (column == delayColumn) {
        // Each delay text is read once, not at every comparison, and rows are moved only once
        // their places are known.
        std::vector<std::pair<int, std::size_t>> keyed;
        keyed.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            keyed.emplace_back(delayKey(rows[i].record.delay), i);
        std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
            return descending ? a.first > b.first : a.first < b.first;
        });
        std::vector<LineRow> sorted;
        sorted.reserve(rows.size());
        for (const auto& [key, index] : keyed)
            sorted.push_back(std::move(rows[index]));
        rows = std::move(sorted);
        return;
    }
    // Any column other than the delay and name columns sorts by online rate. It is compared as
    // text, so "10" comes before "9".
    const auto text = [column](const LineRow& row) -> const QString& {
        return column == nameColumn ? row.record.name : row.record.onlinerate;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const LineRow& a, const LineRow& b) {
        const int order = QString::compare(text(a), text(b), Qt::CaseSensitive);
        return descending ? order > 0 : order < 0;
    });
}

DelayBand delayBand(const QString& delay) {
    if (delay == QLatin1String("NA"))
        return DelayBand::None;
    int number = 0;
    if (!readsAsNumber(delay, number))
        return DelayBand::NoReply;
    // The bounds are inclusive: 200 is Fast, 250 Good, 300 Fair and 301 Slow. Any text toInt
    // cannot read, other than "NA", is NoReply.
    if (number <= 200)
        return DelayBand::Fast;
    if (number <= 250)
        return DelayBand::Good;
    if (number <= 300)
        return DelayBand::Fair;
    return DelayBand::Slow;
}

} // namespace qovane
