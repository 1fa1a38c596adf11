/*
 * Fills the main window's region bar and line tree for the line browser. Each row keeps its row id
 * and delay text in item data roles of column 0. focusedRow, focusRow and updateRow find rows by
 * id with a linear scan of the top-level items, and paintRow recolours a row from its stored
 * delay. The tree's currentItemChanged connection repaints the row losing focus as plain and the
 * row gaining it as focused. showRows blocks signals while it rebuilds, so it paints every new row
 * unfocused.
 */
#include "ui/lines/QtLineBrowserView.h"

#include "ui/lines/RegionBar.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace qovane {
namespace {

// Both roles are stored on column 0 only; the other columns carry just their text.
constexpr int rowIdRole = Qt::UserRole;
constexpr int delayRole = Qt::UserRole + 1;

// Background per delay band; None gives an invalid QColor, which paintRow reads as no band.
QColor bandColour(DelayBand band) {
    switch (band) {
    case DelayBand::Fast:
        return {170, 255, 155};
    case DelayBand::Good:
        return {200, 255, 150};
    case DelayBand::Fair:
        return {225, 255, 140};
    case DelayBand::Slow:
        return {240, 255, 140};
    case DelayBand::NoReply:
        return {164, 162, 165};
    case DelayBand::None:
        break;
    }
    return {};
}

} // namespace

QtLineBrowserView::QtLineBrowserView(RegionBar& regionBar, QTreeWidget& tree) : regionBar_(regionBar), tree_(tree) {
    // The focused row is shown by its own colours; a selection highlight would hide the bands.
    tree_.setSelectionMode(QAbstractItemView::NoSelection);
    tree_.setSortingEnabled(false);
    // Switching the tree's own sorting off also makes the header deaf; the browser sorts on clicks.
    tree_.header()->setSectionsClickable(true);
    tree_.header()->setSortIndicatorShown(true);
    // Starts on the delay column, ascending; setSortIndicator moves it whenever the browser
    // re-sorts.
    tree_.header()->setSortIndicator(delayColumn, Qt::AscendingOrder);
    // The tree is the context object, so the connection ends when the tree is destroyed.
    QObject::connect(&tree_, &QTreeWidget::currentItemChanged, &tree_,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         if (previous)
                             paintRow(previous, false);
                         if (current)
                             paintRow(current, true);
                     });
}

void QtLineBrowserView::setRegionTitles(const QStringList& titles) {
    regionBar_.clear();
    for (const QString& title : titles)
        regionBar_.addItem(title);
}

void QtLineBrowserView::setRegionTitleBold(int index, bool bold) {
    // Unbolding clears the bar only when this index is the selected one, so unbolding another
    // title leaves the bold one alone.
    if (bold)
        regionBar_.setSelected(index);
    else if (regionBar_.selectedIndex() == index)
        regionBar_.setSelected(-1);
}

void QtLineBrowserView::showRows(const std::vector<LineRow>& rows) {
    // Repaints are off and signals are blocked while the tree is cleared and refilled, so the
    // focus-repaint connection does not run for these rows.
    tree_.setUpdatesEnabled(false);
    const QSignalBlocker quiet(&tree_);
    tree_.clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const LineRow& row : rows) {
        auto* item = new QTreeWidgetItem({row.record.name, row.record.delay, row.record.onlinerate});
        item->setData(0, rowIdRole, QVariant::fromValue(row.id));
        item->setData(0, delayRole, row.record.delay);
        paintRow(item, false);
        items.append(item);
    }
    tree_.addTopLevelItems(items);
    tree_.setUpdatesEnabled(true);
}

LineNodeRef QtLineBrowserView::focusedRow() const {
    const QTreeWidgetItem* item = tree_.currentItem();
    // With no current item the answer is noLineNode.
    return item ? item->data(0, rowIdRole).value<LineNodeRef>() : noLineNode;
}

void QtLineBrowserView::focusRow(LineNodeRef row) {
    for (int i = 0; i < tree_.topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_.topLevelItem(i);
        // The first row with this id wins; an id that is not shown leaves the focus where it was.
        if (item->data(0, rowIdRole).value<LineNodeRef>() == row) {
            tree_.setCurrentItem(item);
            tree_.scrollToItem(item);
            return;
        }
    }
}

void QtLineBrowserView::setSortIndicator(int column, bool descending) {
    tree_.header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void QtLineBrowserView::updateRow(const LineRow& row) {
    for (int i = 0; i < tree_.topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_.topLevelItem(i);
        if (item->data(0, rowIdRole).value<LineNodeRef>() != row.id)
            continue;
        item->setText(delayColumn, row.record.delay);
        item->setData(0, delayRole, row.record.delay);
        // Keeps the focused look if the updated row is the current one.
        paintRow(item, item == tree_.currentItem());
        return;
    }
}

void QtLineBrowserView::paintRow(QTreeWidgetItem* item, bool focused) const {
    const QColor band = bandColour(delayBand(item->data(0, delayRole).toString()));
    // A band colour always wins. Only a row without a band gets light blue when focused, and gets
    // no brush (the default background) when not. A focused NoReply row, for example, stays grey
    // but turns bold and blue.
    const QColor fill = band.isValid() ? band : focused ? QColor(100, 200, 255) : QColor();
    // Taken from the tree each time, so an unfocused row goes back to the tree's normal weight.
    QFont font = tree_.font();
    font.setBold(focused);
    for (int column = 0; column < tree_.columnCount(); ++column) {
        item->setBackground(column, fill.isValid() ? QBrush(fill) : QBrush());
        item->setForeground(column, focused ? QBrush(QColor(0, 0, 255)) : QBrush());
        item->setFont(column, font);
    }
}

} // namespace qovane
