/*
 * Draws one metric card: a title on the left and a value on the right, sharing one row, with an
 * inline sparkline child widget placed below that row. setCard stores the model and colour, passes
 * the samples to the sparkline and schedules a repaint. paintEvent draws only the card frame and
 * the two texts; the sparkline paints itself. resizeEvent moves and sizes the sparkline to
 * sparklineRect. sizeHint and sparklineRect both take the row height from the taller of the two
 * fonts, so the sparkline always starts below the text row.
 */
#include "windows/radar/RadarMetricCardView.h"

#include "qt/CardFrame.h"
#include "qt/KitFonts.h"
#include "qt/PaintGuard.h"
#include "qt/Palette.h"
#include "qt/QtText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace lumra {

namespace {

QFont titleFont() {
    return kitMonospacedFont(12, QFont::DemiBold);
}
QFont valueFont() {
    return kitMonospacedFont(14, QFont::DemiBold);
}

} // namespace

RadarMetricCardView::RadarMetricCardView(QWidget* parent)
    : QWidget(parent), m_sparkline(new InlineSparklineView(this)) {
    setObjectName(QStringLiteral("metricCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Returns early when neither the model nor the colour changed, judged by the model's equality
// operator. Repeated refreshes with the same data then neither reset the sparkline nor repaint.
void RadarMetricCardView::setCard(const RadarMetricCardModel& card, const QColor& colour) {
    if (card == m_card && colour == m_colour)
        return;
    m_card = card;
    m_colour = colour;
    setAccessibleName(qText(m_card.title + " " + m_card.valueText));
    m_sparkline->setSeries(m_card.samples, m_card.yDomain, m_colour);
    update();
}

int RadarMetricCardView::rowHeight() const {
    // The row is as tall as the taller font, so both texts fit vertically centred on one line.
    return std::max(QFontMetrics(titleFont()).height(), QFontMetrics(valueFont()).height());
}

QSize RadarMetricCardView::sizeHint() const {
    // The 160 width is only a hint, since the policy expands horizontally. The height is fixed:
    // padding above and below, the text row, the row spacing and the sparkline.
    return {160, 2 * kVerticalPadding + rowHeight() + kRowSpacing + kSparklineHeight};
}

QRectF RadarMetricCardView::sparklineRect() const {
    return QRectF(kHorizontalPadding, kVerticalPadding + rowHeight() + kRowSpacing,
                  std::max(0, width() - 2 * kHorizontalPadding), kSparklineHeight);
}

void RadarMetricCardView::paintEvent(QPaintEvent*) try {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCard(painter, QRectF(rect()),
              CardStyle{.fill = paletteWhite(0.05),
                        .border = WindowPalette::border(),
                        .cornerRadius = 9});

    // Both texts use the same rectangle; opposite alignments put the title at its left end and the
    // value at its right end.
    const QRect row(kHorizontalPadding, kVerticalPadding, width() - 2 * kHorizontalPadding,
                    rowHeight());
    painter.setFont(titleFont());
    painter.setPen(WindowPalette::secondaryText());
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, qText(m_card.title));
    painter.setFont(valueFont());
    painter.setPen(m_colour);
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, qText(m_card.valueText));
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

void RadarMetricCardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect box = sparklineRect().toRect();
    // The sparkline's geometry is set only here, on resize, from the same rectangle maths used by
    // sizeHint.
    m_sparkline->setFixedSize(box.size());
    m_sparkline->move(box.topLeft());
}

} // namespace lumra
