/*
 * Hands text to the application's clipboard, and does nothing when the application has no
 * clipboard.
 */
#include "adapters/qt/DesktopClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace qovane {

void DesktopClipboard::setText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace qovane
