#pragma once

#include "engine/lines/LineBrowserView.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace qovane {

class RegionBar;

// The browser's view over the main window's region bar and line tree. Row colours follow the
// delay bands; the focused row is drawn bold in blue on light blue unless its band colours it.
class QtLineBrowserView : public LineBrowserView {
public:
    QtLineBrowserView(RegionBar& regionBar, QTreeWidget& tree);

    void setRegionTitles(const QStringList& titles) override;
    void setRegionTitleBold(int index, bool bold) override;
    void showRows(const std::vector<LineRow>& rows) override;
    LineNodeRef focusedRow() const override;
    void focusRow(LineNodeRef row) override;
    void setSortIndicator(int column, bool descending) override;
    void updateRow(const LineRow& row) override;

private:
    void paintRow(QTreeWidgetItem* item, bool focused) const;

    RegionBar& regionBar_;
    QTreeWidget& tree_;
};

} // namespace qovane
