// The keyboard focus indicator every focusable control of the kit draws: a
// 2-wide ring in the accent colour just inside the control's shape.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace lumra {

const QColor& focusRingColor();
inline constexpr double focusRingWidth = 2.0;

// Strokes the ring inside rect, following a rounded shape of radius (half
// the height or more draws a capsule).
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius);

// Whether widget shows its ring now: while it has focus, unless that came
// with a pointer's click (the kit's controls take focus from no click
// themselves, but a page a click opens gives its first control focus).
bool showsFocusRing(const QWidget* widget);

} // namespace lumra
