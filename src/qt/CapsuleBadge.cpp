/*
 * A label that draws a capsule-shaped fill behind its plain text. The style supplies font, padding
 * and both colours: the text colour reaches QLabel through the palette, and the fill is drawn in
 * paintEvent before the label paints its text on top.
 */
#include "qt/CapsuleBadge.h"

#include "qt/PaintGuard.h"

#include <QPainter>

namespace lumra {

CapsuleBadge::CapsuleBadge(const QString& text, CapsuleBadgeStyle style, QWidget* parent)
    : QLabel(parent), m_style(std::move(style)) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(m_style.font);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(m_style.horizontalPadding, m_style.verticalPadding,
                       m_style.horizontalPadding, m_style.verticalPadding);
    // Fixed policy keeps the badge at its size hint (text plus padding), so layouts do not stretch
    // the capsule.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyTextColor();
}

void CapsuleBadge::setFill(const QColor& fill) {
    m_style.fill = fill;
    update();
}

void CapsuleBadge::setTextColor(const QColor& color) {
    m_style.textColor = color;
    applyTextColor();
}

// The palette's WindowText role is what QLabel draws its text with.
void CapsuleBadge::applyTextColor() {
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, m_style.textColor);
    setPalette(colors);
}

void CapsuleBadge::paintEvent(QPaintEvent* event) try {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.fill);
        const QRectF shape(rect());
        // Half the height rounds the ends into semicircles: a 20 px tall badge gets radius 10.
        const double radius = shape.height() / 2.0;
        painter.drawRoundedRect(shape, radius, radius);
    }
    QLabel::paintEvent(event);
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
