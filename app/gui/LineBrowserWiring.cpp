#include "app/gui/LineBrowserWiring.h"

#include "app/MainWindow.h"
#include "lines/LineBrowser.h"
#include "lines/RegionBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace qovane {

void connectLineBrowser(MainWindow& window, LineBrowser& browser, std::function<void()> refresh) {
    QObject::connect(window.regionBar(), &RegionBar::itemClicked, &window,
                     [&browser](int index) { browser.regionClick(index); });
    QTreeWidget* tree = window.lineTree();
    QObject::connect(tree, &QTreeWidget::itemClicked, &window, [&browser] { browser.treeClick(); });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &window, [&browser] { browser.treeClick(); });
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, &window,
                     [&browser](int column) { browser.headerClick(column); });
    const auto search = [&browser] {
        browser.linenamesearchClick();
    };
    if (auto* button = window.findChild<QAbstractButton*>(QStringLiteral("linenamesearch")))
        QObject::connect(button, &QAbstractButton::clicked, &window, search);
    if (auto* field = window.findChild<QLineEdit*>(QStringLiteral("linenametxt")))
        QObject::connect(field, &QLineEdit::returnPressed, &window, search);
    if (auto* copy = window.findChild<QAction*>(QStringLiteral("N19")))
        QObject::connect(copy, &QAction::triggered, &window, [&browser] { browser.copyLineName(); });
    if (auto* reload = window.findChild<QAction*>(QStringLiteral("N14")))
        QObject::connect(reload, &QAction::triggered, &window, std::move(refresh));
}

} // namespace qovane
