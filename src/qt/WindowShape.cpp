/*
 * Gives windows a rounded outline. When a compositor runs, the window's mask is cleared; otherwise
 * a polygon mask cuts the corners away. fillRoundedShape paints a region as plain rectangles when
 * each of them keeps clear of the corners, and through the rounded path otherwise.
 */
#include "qt/WindowShape.h"

#include "qt/X11Display.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace lumra {

QPainterPath roundedShape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

bool insideRoundedShape(const QRegion& region, const QRect& rect, double radius, int edge) {
    // The two rectangles are inset by the corner's extent on one axis and by edge on the other, so
    // together they cover the shape without its corners. For example, radius 7.5, edge 1 and rect
    // 0,0,100,50 give corner 9: tall spans x 9..90 and wide spans y 9..40.
    const int corner = static_cast<int>(std::ceil(radius)) + edge;
    const QRect tall = rect.adjusted(corner, edge, -corner, -edge);
    const QRect wide = rect.adjusted(edge, corner, -edge, -corner);
    return std::all_of(region.begin(), region.end(),
                       [&](const QRect& r) { return tall.contains(r) || wide.contains(r); });
}

bool fillRoundedShape(QPainter& painter, const QRegion& region, const QRect& rect, double radius,
                      int edge, const QBrush& brush) {
    // A region rectangle that reaches into a corner would paint past the curve, so the whole path
    // is filled instead. False tells the caller that the path was used.
    if (!insideRoundedShape(region, rect, radius, edge)) {
        painter.fillPath(roundedShape(QRectF(rect), radius), brush);
        return false;
    }
    for (const QRect& r : region)
        painter.fillRect(r, brush);
    return true;
}

bool desktopComposites() {
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        return true;
    // Nothing off X11 (offscreen, say): no compositor there.
    const auto display = X11Display::ofApplication();
    return display && display->compositingManagerRuns();
}

void applyRoundedWindowShape(QWidget* window, double radius) {
    if (desktopComposites()) {
        window->clearMask();
        return;
    }
    const QPainterPath shape = roundedShape(QRectF(window->rect()), radius);
    // The curve is flattened into an integer polygon, because a mask region takes whole pixels.
    window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace lumra
