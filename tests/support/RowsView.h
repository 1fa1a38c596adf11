/*
 * Records the line tree as the browser would display it and ignores region titles entirely.
 * showRows replaces the whole row list and clears the focus. updateRow rewrites one row in place,
 * found by id, so the order stays the same. An update for an id that is not shown is dropped.
 * names and record read rows back by record name.
 */
#pragma once

#include "lines/LineBrowserView.h"

#include <algorithm>

namespace qovane::testing {

// The tree as the browser shows it: its rows in order, with the texts of their last update.
class RowsView : public LineBrowserView {
public:
    void setRegionTitles(const QStringList&) override {}
    void setRegionTitleBold(int, bool) override {}
    void showRows(const std::vector<LineRow>& shown) override {
        rows = shown;
        focused = noLineNode;
    }
    LineNodeRef focusedRow() const override { return focused; }
    void focusRow(LineNodeRef row) override { focused = row; }
    void setSortIndicator(int column, bool descending) override { indicator = {column, descending}; }
    void updateRow(const LineRow& row) override {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const LineRow& r) { return r.id == row.id; });
        if (found != rows.end())
            *found = row;
    }

    QStringList names() const {
        QStringList order;
        for (const LineRow& row : rows)
            order.append(row.record.name);
        return order;
    }
    // Answers the first row with a matching name as a pointer into rows, so a later showRows can
    // change or invalidate what it points to.
    const LineRecord* record(const QString& name) const {
        for (const LineRow& row : rows)
            if (row.record.name == name)
                return &row.record;
        return nullptr;
    }

    std::vector<LineRow> rows;
    LineNodeRef focused = noLineNode;
    std::pair<int, bool> indicator{-1, false};
};

} // namespace qovane::testing
