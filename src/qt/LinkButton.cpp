/*
 * A flat, borderless push button drawn as a link in the palette's accent colour, underlined on
 * hover and faded when disabled, that paints the kit's focus ring over itself while the ring is
 * shown.
 */
#include "qt/LinkButton.h"

#include "qt/FocusRing.h"
#include "qt/KeyboardFocus.h"
#include "qt/KitAccessibility.h"
#include "qt/PaintGuard.h"
#include "qt/Palette.h"

#include <QPainter>

namespace lumra {

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(parent) {
    // The text is set here, once the factory is there.
    installKitAccessibility();
    installKitKeyboard(this);
    setText(text);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QColor accent = statusColor(StatusColor::accent);
    // The disabled colour is the accent at 40% opacity, so it is named with HexArgb; the default
    // name() would drop the alpha.
    setStyleSheet(
        QStringLiteral(
            "QPushButton { border: none; padding: 0; background: transparent; color: %1; }"
            "QPushButton:hover { text-decoration: underline; }"
            "QPushButton:disabled { color: %2; }")
            .arg(accent.name(), withOpacity(accent, 0.4).name(QColor::HexArgb)));
    // Tab only: a click on the link does not take the focus.
    setFocusPolicy(Qt::TabFocus);
}

void LinkButton::paintEvent(QPaintEvent* event) try {
    QPushButton::paintEvent(event);
    if (showsFocusRing(this)) {
        QPainter painter(this);
        // Drawn after the base paint, so the ring lies over the text, with corners of radius 4.
        paintFocusRing(painter, QRectF(rect()), 4);
    }
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
