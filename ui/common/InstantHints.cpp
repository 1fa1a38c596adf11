/*
 * An application-wide event filter: on each Enter event for a widget of the watched window, it
 * shows that widget's hint at once for `shownMilliseconds`. The filter always returns false, so
 * every event is still delivered normally. `effectiveHint` supplies the text by climbing the
 * parents.
 */
#include "ui/common/InstantHints.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

namespace qovane {

InstantHints::InstantHints(QWidget* window) : QObject(window), window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool InstantHints::eventFilter(QObject* watched, QEvent* event) {
    // Because the filter sits on the application, it sees every object's events; only widget Enter
    // events go further.
    if (event->type() != QEvent::Enter || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The QPointer becomes null once the window is destroyed, and from then on nothing is shown.
    // Widgets of other top-level windows, such as dialogs, are ignored.
    if (!window_ || widget->window() != window_.data())
        return false;
    const QString hint = effectiveHint(widget);
    if (!hint.isEmpty())
        QToolTip::showText(QCursor::pos(), hint, widget, QRect(), shownMilliseconds);
    return false;
}

QString effectiveHint(const QWidget* widget) {
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        if (!current->toolTip().isEmpty())
            return current->toolTip();
        // The climb stops at the window, so a dialog never borrows its parent window's hint. For
        // example, a button without a hint inside a group box that has one shows the group box's
        // hint.
        if (current->isWindow())
            break;
    }
    return {};
}

} // namespace qovane
