/*
 * An overlay child that cross-fades its parent from a snapshot. capture grabs the target as it
 * looks now, the caller then changes the target, and start lays the snapshot over it. The
 * overlay's opacity follows the spring from 1 down to 0, and at the end it drops the pixmap and
 * hides. It takes no mouse input or focus, so the target underneath stays usable.
 */
#include "qt/CrossFade.h"

#include "qt/PaintGuard.h"

#include <QPainter>
#include <algorithm>

namespace lumra {

CrossFade::CrossFade(QWidget* target) : QWidget(target), m_target(target), m_animation(this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void CrossFade::capture() {
    // A null snapshot makes a later start do nothing.
    if (!m_target->isVisible() || m_target->size().isEmpty()) {
        m_before = QPixmap();
        return;
    }
    // Mid-fade, the new change starts from the widget's state now.
    m_animation.stop();
    // Hiding first keeps the overlay's old picture out of the grab, which renders children too.
    hide();
    m_before = m_target->grab();
}

void CrossFade::start(SpringCurve curve) {
    if (m_before.isNull())
        return;
    // The overlay covers the target's whole area and is raised above its siblings.
    setGeometry(m_target->rect());
    raise();
    show();
    m_animation.start(
        curve,
        [this](double progress) {
            // A progress of 0.3 gives an opacity of 0.7. The clamp keeps the opacity between 0 and
            // 1 for any progress outside that range.
            m_opacity = std::clamp(1.0 - progress, 0.0, 1.0);
            update();
        },
        [this] {
            m_before = QPixmap();
            hide();
        });
}

void CrossFade::paintEvent(QPaintEvent*) try {
    if (m_before.isNull() || m_opacity <= 0.0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(rect(), m_before);
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
