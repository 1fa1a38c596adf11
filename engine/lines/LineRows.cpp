#include "engine/lines/LineRows.h"

#include <algorithm>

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
    if (descending)
        std::reverse(rows.begin(), rows.end());
    if (column == delayColumn) {
        std::stable_sort(rows.begin(), rows.end(), [descending](const LineRow& a, const LineRow& b) {
            const int left = delayKey(a.record.delay), right = delayKey(b.record.delay);
            return descending ? left > right : left < right;
        });
        return;
    }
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
    if (number <= 200)
        return DelayBand::Fast;
    if (number <= 250)
        return DelayBand::Good;
    if (number <= 300)
        return DelayBand::Fair;
    return DelayBand::Slow;
}

} // namespace qovane
