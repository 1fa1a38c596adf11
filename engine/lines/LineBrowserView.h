#pragma once

#include "engine/lines/LineRows.h"

#include <QStringList>

#include <vector>

namespace qovane {

// The region bar and the line tree as the browser engine sees them.
class LineBrowserView {
public:
    virtual ~LineBrowserView() = default;

    // Rebuilds the region bar with one title per region, all in normal weight.
    virtual void setRegionTitles(const QStringList& titles) = 0;
    // Shows one title bold (the selected region) or in normal weight.
    virtual void setRegionTitleBold(int index, bool bold) = 0;

    // Replaces every row of the tree, in this order; no row is focused afterwards.
    virtual void showRows(const std::vector<LineRow>& rows) = 0;
    // The focused row, or noLineNode.
    virtual LineNodeRef focusedRow() const = 0;
    virtual void focusRow(LineNodeRef row) = 0;
    virtual void setSortIndicator(int column, bool descending) = 0;
    // Shows new texts of a row that is already shown, where it is, keeping the focus. Views that
    // show rows only through showRows may leave it: the next sort or rebuild shows the texts.
    virtual void updateRow(const LineRow& row) { (void)row; }
};

} // namespace qovane
