#pragma once

#include "engine/lines/LineBrowserView.h"

namespace qovane {

// The region bar and line tree of a headless run: kept, not printed (--list prints the rows).
class HeadlessBrowserView : public LineBrowserView {
public:
    void setRegionTitles(const QStringList& titles) override { titles_ = titles; }
    void setRegionTitleBold(int, bool) override {}
    void showRows(const std::vector<LineRow>& rows) override {
        rows_ = rows;
        focused_ = noLineNode;
    }
    LineNodeRef focusedRow() const override { return focused_; }
    void focusRow(LineNodeRef row) override { focused_ = row; }
    void setSortIndicator(int, bool) override {}

    const QStringList& regionTitles() const { return titles_; }
    const std::vector<LineRow>& rows() const { return rows_; }

private:
    QStringList titles_;
    std::vector<LineRow> rows_;
    LineNodeRef focused_ = noLineNode;
};

} // namespace qovane
