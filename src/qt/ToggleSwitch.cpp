#include "qt/ToggleSwitch.h"

#include "qt/FocusRing.h"
#include "qt/KeyboardFocus.h"
#include "qt/KitAccessibility.h"
#include "qt/PaintGuard.h"
#include "qt/Palette.h"
#include "viewkit/Contrast.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace lumra {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    installKitAccessibility();
    installKitKeyboard(this);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    return {38, 22};
}

void ToggleSwitch::setSurface(const QColor& surface) {
    m_surface = surface;
    update();
}

namespace {

StatusRgba rgba(const QColor& color) {
    return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
            static_cast<std::uint8_t>(color.blue()), static_cast<std::uint8_t>(color.alpha())};
}

// The least contrast a switch's parts hold against what they sit on.
constexpr double partContrast = 3.0;

// The track's colour on surface under a white knob; on a window colour,
// which the Settings cards tint by a twentieth of its text colour (tint),
// on the tinted colour too.
QColor trackColor(const QColor& preferred, const QColor& surface, const QColor& tint) {
    const StatusRgba base = rgba(surface);
    const std::array<StatusRgba, 3> against{
        base, compositeOver(rgba(withOpacity(tint, 0.05)), base), StatusRgba{255, 255, 255, 255}};
    const StatusRgba color = colorHoldingContrast(rgba(preferred), against, partContrast);
    return {color.red, color.green, color.blue};
}

} // namespace

void ToggleSwitch::draw(QPainter& painter, const QRectF& bounds) const {
    painter.setRenderHint(QPainter::Antialiasing);
    // With focus the ring takes the outer edge and the switch sits inside it.
    const bool focused = showsFocusRing(this);
    const double inside = focusRingWidth + 1.0;
    const QRectF rect = focused ? bounds.adjusted(inside, inside, -inside, -inside) : bounds;
    const double radius = rect.height() / 2.0;
    QColor track =
        trackColor(isChecked() ? statusColor(StatusColor::accent) : palette().color(QPalette::Mid),
                   m_surface.value_or(palette().color(QPalette::Window)),
                   m_surface ? *m_surface : palette().color(QPalette::WindowText));
    if (!isEnabled())
        track = withOpacity(track, 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(rect, radius, radius);

    const double inset = 2.0;
    const double knob = rect.height() - 2 * inset;
    const double x = isChecked() ? rect.right() - inset - knob : rect.left() + inset;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, rect.top() + inset, knob, knob));
    if (focused)
        paintFocusRing(painter, bounds, bounds.height() / 2.0);
}

void ToggleSwitch::paintEvent(QPaintEvent*) try {
    QPainter painter(this);
    draw(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
