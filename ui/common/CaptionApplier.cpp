/*
 * Relabels a window from the caption table. It goes through all rows, keeps those whose window
 * name matches, and writes each row's text in the chosen language to the window title, to a tree
 * header column, or to a control. The row decides the target: an empty control name means the
 * window title, a column of 0 or more means a header. After that, the control's Qt type picks the
 * setter.
 */
#include "ui/common/CaptionApplier.h"

#include "core/i18n/CaptionTable.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

namespace qovane {
namespace {

void setHeaderText(QObject* target, int column, const QString& text) {
    if (auto* tree = qobject_cast<QTreeWidget*>(target)) {
        tree->headerItem()->setText(column, text);
    } else if (auto* view = qobject_cast<QTreeView*>(target); view && view->model()) {
        view->model()->setHeaderData(column, Qt::Horizontal, text);
    }
}

void setControlText(QObject* target, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(target))
        action->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(target))
        group->setTitle(text);
    else if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->count() > 0)
        combo->setItemText(0, text);
    else
        target->setProperty("text", text);
}

} // namespace

void applyCaptions(QWidget* window, const char* windowName, int languageMode, const TraditionalConverter& converter) {
    for (const CaptionRow& row : captionTable()) {
        // The whole table is scanned on every call; `qstrcmp` compares the names as C strings.
        if (qstrcmp(row.window, windowName) != 0)
            continue;
        const QString text = captionText(row, languageMode, converter);
        const QString control = QString::fromLatin1(row.control);
        if (control.isEmpty()) {
            window->setWindowTitle(text);
            continue;
        }
        // `findChild` searches all descendants by object name. A control that is missing is
        // skipped without any error.
        QObject* target = window->findChild<QObject*>(control);
        if (!target)
            continue;
        if (row.column >= 0)
            setHeaderText(target, row.column, text);
        else
            setControlText(target, text);
    }
}

} // namespace qovane
