/*
 * Paints the kit's focus ring and decides when a widget shows it: only while it has focus that did
 * not come from a pointer's click.
 */
#include "qt/FocusRing.h"

#include "qt/KeyboardFocus.h"
#include "qt/Palette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace lumra {

const QColor& focusRingColor() {
    return statusColor(StatusColor::accent);
}

void paintFocusRing(QPainter& painter, const QRectF& rect, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = focusRingWidth / 2.0;
    // Insetting by half the stroke width keeps the whole 2-wide stroke inside rect.
    const QRectF ring = rect.adjusted(half, half, -half, -half);
    // The radius shrinks with the inset. A 40-high rect with radius 20 gives a 38-high ring with
    // radius 19, which the clamp also caps at 19.
    const double r = std::clamp(radius - half, 0.0, std::min(ring.width(), ring.height()) / 2.0);
    painter.setPen(QPen(focusRingColor(), focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

bool showsFocusRing(const QWidget* widget) {
    return widget->hasFocus() && !focusCameFromPointer(widget);
}

} // namespace lumra
