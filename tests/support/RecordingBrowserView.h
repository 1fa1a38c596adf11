#pragma once

#include "engine/lines/LineBrowserView.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace qovane::testing {

// The region bar and line tree for engine tests: keeps what was shown, which row has focus and
// the sort indicator, and updates rows in place as the tree does.
class RecordingBrowserView : public LineBrowserView {
public:
    void setRegionTitles(const QStringList& shown) override {
        titles = shown;
        bold = -1;
    }
    void setRegionTitleBold(int index, bool on) override {
        if (on)
            bold = index;
        else if (bold == index)
            bold = -1;
    }
    void showRows(const std::vector<LineRow>& rows) override {
        shown = rows;
        focused = noLineNode;
    }
    LineNodeRef focusedRow() const override { return focused; }
    void focusRow(LineNodeRef row) override { focused = row; }
    void setSortIndicator(int column, bool descending) override { indicator = {column, descending}; }
    void updateRow(const LineRow& row) override {
        const auto found = std::find_if(shown.begin(), shown.end(),
                                        [&row](const LineRow& candidate) { return candidate.id == row.id; });
        if (found != shown.end())
            *found = row;
    }

    // Row names in the order shown.
    QStringList names() const {
        QStringList order;
        for (const LineRow& row : shown)
            order.append(row.record.name);
        return order;
    }
    LineNodeRef rowNamed(const QString& name) const {
        for (const LineRow& row : shown)
            if (row.record.name == name)
                return row.id;
        return noLineNode;
    }
    const LineRecord* record(const QString& name) const {
        for (const LineRow& row : shown)
            if (row.record.name == name)
                return &row.record;
        return nullptr;
    }

    QStringList titles;
    int bold = -1;
    std::vector<LineRow> shown;
    LineNodeRef focused = noLineNode;
    std::pair<int, bool> indicator{-1, false};
};

} // namespace qovane::testing
