/*
 * Paints the application icon at five sizes from one drawing and gathers them in one QIcon, so
 * each size is rendered directly instead of scaled.
 */
#include "ui/main/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace qovane {
namespace {

QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing sits on a 32-unit grid; at size 16 one unit is half a pixel.
    const qreal unit = size / 32.0;

    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, QColor(64, 156, 214));
    fill.setColorAt(1, QColor(24, 84, 140));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Leaves a border of one unit on every side: a square 30 units across.
    painter.drawRoundedRect(QRectF(unit, unit, 30 * unit, 30 * unit), 6 * unit, 6 * unit);

    // A ring with a tail: the letter Q, readable down to tray size.
    painter.setPen(QPen(Qt::white, 3.5 * unit, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(8 * unit, 7 * unit, 16 * unit, 16 * unit));
    painter.drawLine(QPointF(19 * unit, 19 * unit), QPointF(25 * unit, 26 * unit));
    return pixmap;
}

} // namespace

QIcon applicationIcon() {
    QIcon icon;
    // Each pixmap goes in at its own size, and QIcon picks the nearest one for each use.
    for (int size : {16, 22, 32, 48, 64})
        icon.addPixmap(drawIcon(size));
    return icon;
}

} // namespace qovane
