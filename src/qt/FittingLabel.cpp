/*
 * A plain-text label that paints its text in a fitted pixel size and elides whatever still
 * overflows. fittedFont passes fittedPixelSize the font's pixel size, the text's advance at that
 * size, the content width and the minimum scale.
 */
#include "qt/FittingLabel.h"

#include "qt/PaintGuard.h"
#include "qt/PlainTextLabel.h"
#include "viewkit/TextFit.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lumra {

FittingLabel::FittingLabel(const QFont& font, const QColor& color, double minimumScale,
                           QWidget* parent)
    : QLabel(parent), m_minimumScale(minimumScale) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setLabelColor(this, color);
    // An ignored horizontal policy, together with the zero minimum width, lets layouts make the
    // label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize FittingLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QFont FittingLabel::fittedFont() const {
    QFont fitted = font();
    fitted.setPixelSize(fittedPixelSize(font().pixelSize(),
                                        QFontMetrics(fitted).horizontalAdvance(text()),
                                        contentsRect().width(), m_minimumScale));
    return fitted;
}

double FittingLabel::drawnPixelSize() const {
    // This reports the same size that paintEvent draws with.
    return fittedFont().pixelSize();
}

void FittingLabel::paintEvent(QPaintEvent*) try {
    QPainter painter(this);
    const QFont fitted = fittedFont();
    painter.setFont(fitted);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    // Eliding runs on the fitted font, so it cuts only text that still does not fit at the
    // smallest allowed size.
    const QString shown = QFontMetrics(fitted).elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, static_cast<int>(alignment()), shown);
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

} // namespace lumra
