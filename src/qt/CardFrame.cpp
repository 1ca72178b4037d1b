/*
 * A padded container widget that paints a rounded card behind a box layout and can also show the
 * focus ring of one control inside it. The constructor takes the layout's direction from the
 * style's orientation and its margins from the style. paintEvent draws the card with paintCard,
 * which other views also call to get the same look. While a control chosen with showFocusRingOf
 * has keyboard focus, paintEvent also strokes the ring over the card, and eventFilter repaints the
 * card whenever that control gains or loses focus.
 */
#include "qt/CardFrame.h"

#include "qt/FocusRing.h"
#include "qt/PaintGuard.h"

#include <QEvent>
#include <QPainter>

namespace lumra {

CardFrame::CardFrame(CardStyle style, QWidget* parent)
    : QWidget(parent), m_style(std::move(style)),
      m_layout(new QBoxLayout(m_style.orientation == Qt::Vertical ? QBoxLayout::TopToBottom
                                                                  : QBoxLayout::LeftToRight,
                              this)) {
    // Explicit margins win over padding: with the default padding 14 and no margins, each side
    // gets 14.
    m_layout->setContentsMargins(m_style.margins.value_or(
        QMargins(m_style.padding, m_style.padding, m_style.padding, m_style.padding)));
    m_layout->setSpacing(m_style.spacing);
}

void paintCard(QPainter& painter, const QRectF& rect, const CardStyle& style) {
    // The painter's state is saved and restored, so a caller painting more afterwards keeps its
    // own pen, brush and hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool bordered = style.border.alpha() > 0;
    // The 1-wide stroke sits on the half-pixel inside the rectangle.
    const QRectF shape = bordered ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect;
    painter.setPen(bordered ? QPen(style.border, 1.0) : QPen(Qt::NoPen));
    painter.setBrush(style.fill);
    // A negative radius makes a capsule: a bordered 40-high card has a 39-high shape, so the
    // radius is 19.5.
    const double radius = style.cornerRadius < 0 ? shape.height() / 2.0 : style.cornerRadius;
    painter.drawRoundedRect(shape, radius, radius);
    painter.restore();
}

void CardFrame::draw(QPainter& painter, const QRectF& rect) const {
    paintCard(painter, rect, m_style);
}

void CardFrame::showFocusRingOf(QWidget* control) {
    m_ringControl = control;
    // The card filters the control's events so it hears its focus changes. m_ringControl is a
    // QPointer, so a destroyed control reads as null in paintEvent.
    control->installEventFilter(this);
}

void CardFrame::paintEvent(QPaintEvent*) try {
    QPainter painter(this);
    const QRectF bounds(rect());
    draw(painter, bounds);
    if (m_ringControl && showsFocusRing(m_ringControl)) {
        // This follows paintCard's radius rule, but on the unadjusted bounds, because the ring is
        // inset by the ring code itself.
        const double radius =
            m_style.cornerRadius < 0 ? bounds.height() / 2.0 : m_style.cornerRadius;
        paintFocusRing(painter, bounds, radius);
    }
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

bool CardFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ringControl &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is never consumed here; the control still gets its focus event.
    return QWidget::eventFilter(watched, event);
}

} // namespace lumra
