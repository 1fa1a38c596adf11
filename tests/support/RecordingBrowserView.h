#pragma once

#include "lines/LineBrowserView.h"

namespace qovane::testing {

// The region bar and line tree for engine tests: keeps what was shown and which row has focus.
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
        names.clear();
        for (const LineRow& row : rows)
            names.append(row.record.name);
        shown = rows;
        focused = noLineNode;
    }
    LineNodeRef focusedRow() const override { return focused; }
    void focusRow(LineNodeRef row) override { focused = row; }
    void setSortIndicator(int, bool) override {}

    LineNodeRef rowNamed(const QString& name) const {
        for (const LineRow& row : shown)
            if (row.record.name == name)
                return row.id;
        return noLineNode;
    }

    QStringList titles;
    int bold = -1;
    QStringList names;
    std::vector<LineRow> shown;
    LineNodeRef focused = noLineNode;
};

} // namespace qovane::testing
