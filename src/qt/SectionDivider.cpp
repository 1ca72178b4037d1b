/*
 * A one-pixel horizontal line that stretches across its row, filled with a colour given to it or,
 * by default, the panel palette's rule colour.
 */
#include "qt/SectionDivider.h"

#include "qt/PaintGuard.h"
#include "qt/Palette.h"

#include <QPainter>

namespace lumra {

SectionDivider::SectionDivider(QWidget* parent) : SectionDivider(PanelPalette::rule(), parent) {}

SectionDivider::SectionDivider(const QColor& color, QWidget* parent)
    : QWidget(parent), m_color(color) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SectionDivider::paintEvent(QPaintEvent*) try {
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
