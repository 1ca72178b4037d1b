/*
 * A fixed 164 by 20 inline chart. setSeries turns the samples and optional y domain into plot
 * values. draw places those values with sparklineGeometry and paints a translucent area under the
 * line, then a baseline, then the line itself.
 */
#include "qt/SparklineView.h"

#include "qt/KitAccessibility.h"
#include "qt/PaintGuard.h"
#include "qt/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace lumra {

InlineSparklineView::InlineSparklineView(QWidget* parent) : QWidget(parent) {
    installKitAccessibility();
    setFixedSize(164, 20);
}

void InlineSparklineView::setSeries(std::vector<double> samples, std::optional<ChartDomain> yDomain,
                                    const QColor& strokeColor) {
    // The same samples, domain and colour again cost no recomputation and no repaint.
    if (samples == m_samples && yDomain == m_domain && strokeColor == m_stroke) {
        return;
    }
    // Computed before samples is moved from, which would leave it empty.
    m_values = sparklinePlotValues(samples, yDomain);
    m_samples = std::move(samples);
    m_domain = yDomain;
    m_stroke = strokeColor;
    update();
}

void InlineSparklineView::draw(QPainter& painter, const QRectF& rect) const {
    const SparklineGeometry g = sparklineGeometry(m_values, rect.width(), rect.height());
    // Saved and restored so the translation, hints and pens stay out of the caller's painter; draw
    // works into any rectangle.
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    if (!g.points.empty()) {
        QPainterPath area;
        // The area runs from the baseline through each point, drops back to the baseline at the
        // last point's x, and closes along the baseline.
        area.moveTo(0, g.baselineY);
        for (const auto& p : g.points) {
            area.lineTo(p.x, p.y);
        }
        area.lineTo(g.points.back().x, g.baselineY);
        area.closeSubpath();
        painter.fillPath(area, withOpacity(m_stroke, 0.2));
    }
    // The baseline lies over the area fill and under the line.
    QPen baseline(withOpacity(m_stroke, 0.35), 0.8, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    baseline.setMiterLimit(10);
    painter.setPen(baseline);
    painter.drawLine(QPointF(0, g.baselineY), QPointF(g.width, g.baselineY));
    if (!g.points.empty()) {
        QPainterPath line;
        // The line is drawn last so it sits on top of the area and the baseline.
        line.moveTo(g.points.front().x, g.points.front().y);
        for (std::size_t i = 1; i < g.points.size(); ++i) {
            line.lineTo(g.points[i].x, g.points[i].y);
        }
        painter.setPen(QPen(m_stroke, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
    }
    painter.restore();
}

void InlineSparklineView::paintEvent(QPaintEvent*) try {
    QPainter painter(this);
    draw(painter, QRectF(rect()));
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
