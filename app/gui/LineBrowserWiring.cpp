/*
 * Connects the main window's region bar, line tree, tree header, search controls and line menu to
 * the LineBrowser. Each handler only forwards the user's gesture to the browser, which does the
 * work. Connections use the window as their context, and the filter for clicks on empty tree space
 * is owned by the tree.
 */
#include "app/gui/LineBrowserWiring.h"

#include "engine/lines/LineBrowser.h"
#include "ui/lines/RegionBar.h"
#include "ui/main/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace qovane {
namespace {

// A left click on the tree where no row is: the tree's own signals only report clicks on rows,
// but such a click still makes the first line current.
class EmptyTreeClicks : public QObject {
public:
    // The filter goes on the viewport, not the tree, because mouse events inside a scroll area are
    // delivered to its viewport.
    EmptyTreeClicks(QTreeWidget& tree, LineBrowser& browser) : QObject(&tree), tree_(tree), browser_(browser) {
        tree.viewport()->installEventFilter(this);
    }

protected:
    // Always returns false, so the tree still handles every release, including those on rows.
    // itemAt yielding null means the click fell where no row is drawn.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* click = static_cast<QMouseEvent*>(event);
            if (click->button() == Qt::LeftButton && !tree_.itemAt(click->position().toPoint()))
                browser_.treeClicked();
        }
        return false;
    }

private:
    QTreeWidget& tree_;
    LineBrowser& browser_;
};

} // namespace

void connectLineBrowser(MainWindow& window, LineBrowser& browser, std::function<void()> refresh) {
    QObject::connect(window.regionBar(), &RegionBar::itemClicked, &window,
                     [&browser](int index) { browser.regionClicked(index); });
    QTreeWidget* tree = window.lineTree();
    // A single click and a double click both make the browser re-read the focused row; a double
    // click does not connect.
    QObject::connect(tree, &QTreeWidget::itemClicked, &window, [&browser] { browser.treeClicked(); });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &window, [&browser] { browser.treeClicked(); });
    new EmptyTreeClicks(*tree, browser);
    // The column index of the clicked header goes to the browser, which decides the sort.
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, &window,
                     [&browser](int column) { browser.headerClicked(column); });
    const auto search = [&browser] {
        browser.searchClicked();
    };
    const MainWindowButtons& buttons = window.buttons();
    QObject::connect(buttons.search, &QAbstractButton::clicked, &window, search);
    // The search button and Return in the search field run the same search.
    QObject::connect(buttons.searchField, &QLineEdit::returnPressed, &window, search);
    QObject::connect(window.actions().copyLineName, &QAction::triggered, &window,
                     [&browser] { browser.copyLineName(); });
    // refresh is moved into the connection, which then owns the callback.
    QObject::connect(window.actions().refreshLines, &QAction::triggered, &window, std::move(refresh));
}

} // namespace qovane
