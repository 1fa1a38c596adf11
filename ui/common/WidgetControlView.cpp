/*
 * Implements ControlView by finding controls by object name below one window and branching on
 * their Qt type. An empty name means the window itself. For an unknown name, setters do nothing
 * and getters return empty, -1 or false. Messages and questions go to the process-wide answerer
 * when one is set, and otherwise to a modal QMessageBox over the window.
 */
#include "ui/common/WidgetControlView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QWidget>

namespace qovane {
namespace {

WidgetControlView::MessageAnswerer& answerer() {
    // A function-local static shared by every view and window. It is empty until
    // setMessageAnswerer is called.
    static WidgetControlView::MessageAnswerer instance;
    return instance;
}

// A listed text selects its entry; an editable list also shows a text it does not list.
void setComboText(QComboBox& combo, const QString& text) {
    const int index = combo.findText(text);
    // For example, a text not listed in a non-editable list gives index -1, which clears the
    // current selection.
    if (index >= 0 || !combo.isEditable())
        combo.setCurrentIndex(index);
    else
        combo.setEditText(text);
}

} // namespace

WidgetControlView::WidgetControlView(QWidget* window) : window_(window) {}

void WidgetControlView::setMessageAnswerer(MessageAnswerer answerer_) {
    // This replaces the answerer for all views at once; an empty function brings back the real
    // message boxes.
    answerer() = std::move(answerer_);
}

QObject* WidgetControlView::find(const QString& control) const {
    if (control.isEmpty())
        return window_;
    // This also matches non-widget objects such as menu actions; among several objects with the
    // same name, the first one found is used.
    return window_->findChild<QObject*>(control);
}

QString WidgetControlView::text(const QString& control) const {
    QObject* target = find(control);
    if (!target)
        return {};
    if (target == window_)
        return window_->windowTitle();
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(target))
        return combo->currentText();
    if (auto* group = qobject_cast<QGroupBox*>(target))
        return group->title();
    if (auto* list = qobject_cast<QListWidget*>(target))
        return list->currentItem() ? list->currentItem()->text() : QString();
    // Labels, buttons and line edits answer through the "text" property; an object without that
    // property gives an empty string.
    return target->property("text").toString();
}

void WidgetControlView::setText(const QString& control, const QString& text) {
    QObject* target = find(control);
    if (!target)
        return;
    if (target == window_)
        window_->setWindowTitle(text);
    else if (auto* combo = qobject_cast<QComboBox*>(target))
        setComboText(*combo, text);
    else if (auto* group = qobject_cast<QGroupBox*>(target))
        group->setTitle(text);
    else
        target->setProperty("text", text);
}

void WidgetControlView::setTextColor(const QString& control, TextColor color) {
    auto* widget = qobject_cast<QWidget*>(find(control));
    if (!widget)
        return;
    QPalette palette = widget->palette();
    const QPalette standard = QApplication::palette(widget);
    // Red shows red. Any other color restores the application's standard color for this widget's
    // class, so an earlier red is undone. The Text role is set as well, so edits follow the same
    // rule.
    const QColor shown = color == TextColor::Red ? QColor(Qt::red) : standard.color(QPalette::WindowText);
    palette.setColor(QPalette::WindowText, shown);
    palette.setColor(QPalette::Text, color == TextColor::Red ? shown : standard.color(QPalette::Text));
    widget->setPalette(palette);
}

void WidgetControlView::setVisible(const QString& control, bool visible) {
    QObject* target = find(control);
    if (auto* widget = qobject_cast<QWidget*>(target))
        widget->setVisible(visible);
    else if (auto* action = qobject_cast<QAction*>(target))
        action->setVisible(visible);
}

void WidgetControlView::setEnabled(const QString& control, bool enabled) {
    QObject* target = find(control);
    if (auto* widget = qobject_cast<QWidget*>(target))
        widget->setEnabled(enabled);
    else if (auto* action = qobject_cast<QAction*>(target))
        action->setEnabled(enabled);
}

bool WidgetControlView::isEnabled(const QString& control) const {
    QObject* target = find(control);
    if (auto* widget = qobject_cast<QWidget*>(target))
        return widget->isEnabled();
    if (auto* action = qobject_cast<QAction*>(target))
        return action->isEnabled();
    return false;
}

bool WidgetControlView::isChecked(const QString& control) const {
    QObject* target = find(control);
    if (auto* button = qobject_cast<QAbstractButton*>(target))
        return button->isChecked();
    if (auto* action = qobject_cast<QAction*>(target))
        return action->isChecked();
    return false;
}

void WidgetControlView::setChecked(const QString& control, bool checked) {
    QObject* target = find(control);
    if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->setChecked(checked);
    else if (auto* action = qobject_cast<QAction*>(target))
        action->setChecked(checked);
}

void WidgetControlView::setItems(const QString& control, const QStringList& items) {
    QObject* target = find(control);
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
        // Signals are blocked so that clearing and refilling send no current-index changes. The
        // control ends up with nothing selected.
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(-1);
    } else if (auto* list = qobject_cast<QListWidget*>(target)) {
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(items);
        list->setCurrentRow(-1);
    }
}

QStringList WidgetControlView::items(const QString& control) const {
    QStringList result;
    QObject* target = find(control);
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
        for (int i = 0; i < combo->count(); ++i)
            result.append(combo->itemText(i));
    } else if (auto* list = qobject_cast<QListWidget*>(target)) {
        for (int i = 0; i < list->count(); ++i)
            result.append(list->item(i)->text());
    }
    return result;
}

int WidgetControlView::currentIndex(const QString& control) const {
    QObject* target = find(control);
    if (auto* combo = qobject_cast<QComboBox*>(target))
        return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(target))
        return list->currentRow();
    return -1;
}

void WidgetControlView::setCurrentIndex(const QString& control, int index) {
    QObject* target = find(control);
    // An index at or past the count clears the selection. For example, with 3 entries, index 3
    // becomes -1.
    if (auto* combo = qobject_cast<QComboBox*>(target))
        combo->setCurrentIndex(index < combo->count() ? index : -1);
    else if (auto* list = qobject_cast<QListWidget*>(target))
        list->setCurrentRow(index < list->count() ? index : -1);
}

void WidgetControlView::setFocus(const QString& control) {
    if (auto* widget = qobject_cast<QWidget*>(find(control)))
        widget->setFocus(Qt::OtherFocusReason);
}

void WidgetControlView::showMessage(MessageKind kind, const QString& text) {
    // While an answerer is set, no box is shown; its return value is ignored for plain messages.
    if (answerer()) {
        answerer()(kind, false, text);
        return;
    }
    // Kinds other than Warning and Information get no icon.
    const QMessageBox::Icon icon = kind == MessageKind::Warning       ? QMessageBox::Warning
                                   : kind == MessageKind::Information ? QMessageBox::Information
                                                                      : QMessageBox::NoIcon;
    // The box is parented to the window and titled with the application's display name; exec
    // blocks until it is closed.
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, window_);
    box.exec();
}

bool WidgetControlView::askYesNo(const QString& text) {
    if (answerer())
        return answerer()(MessageKind::Warning, true, text);
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, window_);
    // Any way of closing the box other than Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}

} // namespace qovane
