#pragma once

#include "engine/common/SessionState.h"
#include "engine/lines/LineRecord.h"

#include <vector>

namespace qovane {

// One row of the line tree: its record and an identity that stays with it while it exists, so
// a remembered row (or a latency result) for a row that was removed finds nothing.
struct LineRow {
    LineNodeRef id = noLineNode;
    LineRecord record;
};

// Tree columns: 0 name, 1 delay, 2 online rate.
inline constexpr int nameColumn = 0;
inline constexpr int delayColumn = 1;
inline constexpr int onlineRateColumn = 2;

// Sort key of a delay: the decimal number, or 37000000 for "NA", the no-reply texts and anything
// else, so that unmeasured and silent lines sort after every measured one.
int delayKey(const QString& delay);

// Orders the rows by one column. The comparison never calls two rows equal: in ascending
// direction rows with equal keys keep their order, in descending direction their order is
// inverted - so every descending re-sort flips such rows again, as users of the list know it.
void sortLineRows(std::vector<LineRow>& rows, int column, bool descending);

// Background bands of the delay column.
enum class DelayBand { None, Fast, Good, Fair, Slow, NoReply };
DelayBand delayBand(const QString& delay);

} // namespace qovane
