/*
 * A 6-pixel-high bar whose rounded fill covers a fraction of a faint track; setProgress turns
 * value and total into that fraction and repaints only when it changes.
 */
#include "qt/ProgressBar.h"

#include "qt/PaintGuard.h"
#include "qt/Palette.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lumra {

ProgressBar::ProgressBar(QColor fill, QWidget* parent) : QWidget(parent), m_fill(std::move(fill)) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressBar::setProgress(double value, double total) {
    // A zero or negative total gives an empty bar rather than a division by it.
    double fraction = total > 0 ? value / total : 0.0;
    // An infinite or NaN quotient becomes 0; others are clamped, so 3 of 2 gives 1.
    fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    update();
}

void ProgressBar::paintEvent(QPaintEvent*) try {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const double radius = track.height() / 2.0;
    painter.setBrush(paletteWhite(0.12));
    painter.drawRoundedRect(track, radius, radius);
    if (m_fraction > 0) {
        QRectF done = track;
        // The fill is at least as wide as it is high, so a small fraction still shows as a round
        // dot: 200 wide at 0.01 gives 2, raised to 6.
        done.setWidth(std::max(track.width() * m_fraction, track.height()));
        painter.setBrush(m_fill);
        painter.drawRoundedRect(done, radius, radius);
    }
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
