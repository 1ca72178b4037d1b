/*
 * Shows one caption in a popup bubble with an arrow on its top edge, runs a hide callback once,
 * and then deletes itself. The constructor leaves room above the text for the arrow, and
 * paintEvent draws the bubble and the arrow as one outline.
 */
#include "panel/widgets/ChannelPopover.h"

#include "qt/KitFonts.h"
#include "qt/PaintGuard.h"
#include "qt/Palette.h"
#include "qt/PlainTextLabel.h"
#include "qt/QtText.h"

#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <utility>

namespace lumra {

namespace PP = PanelPalette;

ChannelPopover::ChannelPopover(const QString& text, std::function<void()> onHide, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_onHide(std::move(onHide)) {
    // Only the painted outline shows. The rounded corners and the strip beside the arrow stay
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // The extra arrowHeight at the top keeps the text below the strip where the arrow is painted.
    layout->setContentsMargins(8, 8 + arrowHeight, 8, 8);
    m_label = makeTextLabel(text, PP::captionFont(), PP::primaryText(), this);
    layout->addWidget(m_label);
    setAccessibleName(text);
}

void ChannelPopover::paintEvent(QPaintEvent*) try {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel insets put the 1 px border on pixel centres. The body starts below the arrow
    // strip.
    const QRectF body = QRectF(rect()).adjusted(0.5, arrowHeight + 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 8, 8);
    const double mid = body.center().x();
    QPainterPath arrow;
    arrow.moveTo(mid - arrowHeight, body.top());
    arrow.lineTo(mid, 0.5);
    arrow.lineTo(mid + arrowHeight, body.top());
    arrow.closeSubpath();
    // Uniting the shapes means no border is drawn across the arrow's base.
    path = path.united(arrow);
    painter.setPen(QPen(PP::border(), 1));
    painter.setBrush(PP::backgroundStart());
    painter.drawPath(path);
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}
void ChannelPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // std::exchange empties m_onHide before calling it, so a second hide calls nothing.
    if (auto onHide = std::exchange(m_onHide, {})) {
        onHide();
    }
    // Each popover is shown once. It is deleted after this event returns.
    deleteLater();
}

} // namespace lumra
