#include "app/StatusIcon.h"

#include "qt/Palette.h"
#include "qt/QtText.h"
#include "qt/SymbolRegistry.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace lumra {

namespace {

using G = StatusIconGeometry;

// The brand image when it is not the brand's own glyph: the application's
// icon, else the "wifi" symbol, else nothing (a blank canvas); side device
// pixels.
QImage fallbackBaseImage(const StatusIconStyle& style, int side) {
    const QIcon applicationIcon = QGuiApplication::windowIcon();
    if (!applicationIcon.isNull()) {
        QImage image = applicationIcon.pixmap(QSize(side, side), 1.0).toImage();
        if (!image.isNull())
            return image;
    }
    return symbolImage(qText(style.baseSymbolName), QSizeF(side, side), statusIconLabelColor());
}

// Whether the application carries the brand image, the "MenuBarBrandIcon"
// asset (every build does). Its glyph is drawn from StatusIconGeometry,
// which a test holds to the asset's artwork, on the grid rather than its
// picture scaled; so the asset is only looked up, once, never rendered.
bool hasBrandAsset() {
    static const bool present = hasAsset(QStringLiteral("MenuBarBrandIcon"));
    return present;
}

// The brand's Wi-Fi glyph (the MenuBarBrandIcon artwork) on the pixel grid:
// the outline, halftone and light strokes laid one inside the other,
// round-capped as the artwork's. The strokes follow the circles to a
// hundredth of a pixel, not the stroker's default quarter, so the row the
// top of an arc covers is covered whole.
void drawBrandGlyph(QPainter& painter, const StatusIconPixels& pixels) {
    const QPointF centre(pixels.glyphX, pixels.glyphY);
    QPainterPath arcs;
    for (int arc = 1; arc <= 3; ++arc) {
        const double radius = arc * pixels.arcPitch;
        const QRectF square(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        arcs.arcMoveTo(square, 90.0 - G::arcHalfSpanDegrees);
        arcs.arcTo(square, 90.0 - G::arcHalfSpanDegrees, 2 * G::arcHalfSpanDegrees);
    }
    struct Band {
        QColor color;
        int width;
    };
    std::vector<Band> bands{
        {statusIconOutlineColor(), pixels.strokeWidth + 2 * pixels.outlineWidth}};
    // Without halftone its band would only blend into the core's edge.
    if (pixels.halftoneWidth > 0)
        bands.push_back({statusIconHalftoneColor(), pixels.strokeWidth});
    bands.push_back({statusIconGlyphColor(), pixels.coreWidth});
    painter.setPen(Qt::NoPen);
    for (const Band& band : bands) {
        QPainterPathStroker stroker;
        stroker.setWidth(band.width);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setCurveThreshold(0.01);
        painter.setBrush(band.color);
        painter.drawPath(stroker.createStroke(arcs));
        const double dot = (pixels.dotCoreDiameter + band.width - pixels.coreWidth) / 2.0;
        painter.drawEllipse(centre, dot, dot);
    }
}

// The positive whole number nearest value that is odd or even as parity
// is.
int withParity(double value, int parity) {
    const int nearest = static_cast<int>(std::lround(value));
    if (nearest < 1)
        return 2 - parity;
    if ((nearest - parity) % 2 == 0)
        return nearest;
    return value >= nearest || nearest == 1 ? nearest + 1 : nearest - 1;
}

// The pixels of a 45-degree stroke `thickness` pixels across each row,
// through pixel `through` (down to the right when falling, else up), for
// the columns first to last.
void addDiagonal(QList<QRect>& rects, QPoint through, bool falling, int thickness, int first,
                 int last) {
    for (int x = first; x <= last; ++x) {
        const int y = through.y() + (falling ? x - through.x() : through.x() - x);
        rects.append(QRect(x - thickness / 2, y, thickness, 1));
    }
}

// The badge symbols' view box of 20 laid on the pixel grid, with the disc
// of radius 9.5 about its middle: bars a whole number of pixels wide and
// tall, edges on pixel boundaries, centred bars odd or even as the disc
// is; slanted strokes as 45-degree steps.
struct BadgeGrid {
    explicit BadgeGrid(const StatusIconPixels& pixels)
        : unit(pixels.discDiameter / 19.0), parity(pixels.discDiameter % 2),
          centre(pixels.badgeCentre()) {}

    // The pixel boundary nearest offset from the view box's middle.
    int edge(double offset) const { return static_cast<int>(std::lround(centre + offset * unit)); }
    // A length in whole pixels, at least one.
    int length(double units) const {
        return std::max(1, static_cast<int>(std::lround(units * unit)));
    }
    // The whole number of pixels nearest `units`, odd or even as the disc.
    int centredLength(double units) const { return withParity(units * unit, parity); }
    // Where a centred run of `pixels` starts.
    int centredStart(int pixels) const { return static_cast<int>(centre - pixels / 2.0); }

    double unit;
    int parity;
    double centre;
};

// Two bars 2.3 wide, 2.2 apart, 8.4 tall.
QList<QRect> pauseGlyph(const BadgeGrid& grid) {
    const int bar = grid.length(2.3);
    const int gap = grid.centredLength(2.2);
    const int height = grid.centredLength(8.4);
    const int left = grid.centredStart(2 * bar + gap);
    const int top = grid.centredStart(height);
    return {QRect(left, top, bar, height), QRect(left + bar + gap, top, bar, height)};
}

// A bar from 5.8 above the middle to 1.6 below, a dot 4.6 below.
QList<QRect> exclamationGlyph(const BadgeGrid& grid) {
    const int width = grid.centredLength(2.2);
    const int left = grid.centredStart(width);
    const int top = grid.edge(-5.8), bottom = grid.edge(1.6);
    return {QRect(left, top, width, bottom - top),
            QRect(left, std::max(bottom + 1, grid.edge(4.6 - 1.35)), width, width)};
}

// Arms 2.2 wide from -3.25 to 3.25 along both diagonals (their square ends
// reaching 4.03 across), crossing at the middle: a pixel's centre when the
// disc is odd, else the corner above and left of pixel `middle`; odd steps
// either way keep them symmetric.
QList<QRect> xmarkGlyph(const BadgeGrid& grid) {
    const int thickness = withParity(2.2 * std::sqrt(2.0) * grid.unit, 1);
    // Arms at least as long as they are thick, so they cross as an x.
    const int reach =
        std::max({2, thickness, grid.length(3.25 + 1.1 / std::sqrt(2.0)) - thickness / 2});
    const int middle = static_cast<int>(grid.centre);
    const int even = 1 - grid.parity;
    QList<QRect> rects;
    addDiagonal(rects, {middle, middle}, true, thickness, middle - reach, middle + reach - even);
    addDiagonal(rects, {middle - even, middle}, false, thickness, middle - reach,
                middle + reach - even);
    return rects;
}

// A short arm down to the corner at (-1.3, 2.6) from 2.95 left of it, a
// long one up from it 5.55 right; 2.12 wide.
QList<QRect> checkmarkGlyph(const BadgeGrid& grid) {
    const int thickness = grid.length(2.12 * std::sqrt(2.0));
    const QPoint corner(static_cast<int>(std::floor(grid.centre - 1.3 * grid.unit)),
                        static_cast<int>(std::floor(grid.centre + 2.6 * grid.unit)));
    QList<QRect> rects;
    addDiagonal(rects, corner, true, thickness, corner.x() - grid.length(2.95), corner.x());
    addDiagonal(rects, corner, false, thickness, corner.x() + 1, corner.x() + grid.length(5.55));
    return rects;
}

// The badge symbol's glyph on the pixel grid; empty for a symbol drawn as
// its artwork.
QList<QRect> badgeGlyph(const std::string& symbol, const StatusIconPixels& pixels) {
    using Glyph = QList<QRect> (*)(const BadgeGrid&);
    static constexpr std::pair<std::string_view, Glyph> glyphs[] = {
        {"pause.circle.fill", pauseGlyph},
        {"exclamationmark.circle.fill", exclamationGlyph},
        {"xmark.circle.fill", xmarkGlyph},
        {"checkmark.circle.fill", checkmarkGlyph}};
    for (const auto& [name, glyph] : glyphs)
        if (symbol == name)
            return glyph(BadgeGrid(pixels));
    return {};
}

// The badge in its dark ring, the glyph knocked out of the disc in the
// ring's colour; a symbol without a grid-fitted glyph is drawn from its
// artwork over the ring.
void drawBadge(QPainter& painter, const StatusIconStyle& style, const QColor& color,
               const StatusIconPixels& pixels) {
    const QPointF centre(pixels.badgeCentre(), pixels.badgeCentre());
    const double ring = pixels.ringDiameter() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(statusIconOutlineColor());
    painter.drawEllipse(centre, ring, ring);
    const QList<QRect> glyph = badgeGlyph(style.badgeSymbolName, pixels);
    if (glyph.isEmpty()) {
        const double side = pixels.discDiameter * 20.0 / 19.0;
        const QImage symbol = symbolImage(qText(style.badgeSymbolName), QSizeF(side, side), color);
        painter.drawImage(QRectF(centre - QPointF(side, side) / 2, QSizeF(side, side)), symbol);
        return;
    }
    const double disc = pixels.discDiameter / 2.0;
    painter.setBrush(color);
    painter.drawEllipse(centre, disc, disc);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& rect : glyph)
        painter.fillRect(rect, statusIconOutlineColor());
    painter.setRenderHint(QPainter::Antialiasing);
}

} // namespace

// Opaque, so the badge hides the brand image beneath it.
QColor statusIconLabelColor() {
    return QColor(235, 235, 240);
}

QColor statusIconOutlineColor() {
    return QColor(24, 24, 26);
}

QColor statusIconGlyphColor() {
    return QColor(245, 245, 247);
}

QColor statusIconHalftoneColor() {
    return QColor(120, 120, 122);
}

QImage composeStatusIcon(const StatusIconStyle& style, double devicePixelRatio, double side) {
    const QString badgeSymbol = qText(style.badgeSymbolName);
    if (!hasSymbol(badgeSymbol))
        return {};
    const QColor badgeColor = style.tint ? statusColor(*style.tint) : statusIconLabelColor();
    // Drawn in device pixels, where the grid lies.
    const StatusIconPixels pixels =
        statusIconPixels(static_cast<int>(std::lround(side * devicePixelRatio)));
    QImage canvas(pixels.canvas, pixels.canvas, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (hasBrandAsset()) {
        drawBrandGlyph(painter, pixels);
    } else {
        const int baseSide = static_cast<int>(std::lround(pixels.canvas * G::fitScale));
        const QImage base = fallbackBaseImage(style, baseSide);
        if (!base.isNull())
            painter.drawImage(QRect(0, 0, baseSide, baseSide), base);
    }
    drawBadge(painter, style, badgeColor, pixels);
    painter.end();
    canvas.setDevicePixelRatio(devicePixelRatio);
    return canvas;
}

namespace {

class StatusIconEngine final : public QIconEngine {
public:
    explicit StatusIconEngine(StatusIconStyle style) : m_style(std::move(style)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const QPaintDevice* device = painter->device();
        const double ratio = device != nullptr ? device->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        const QImage image = composeStatusIcon(m_style, ratio, side);
        painter->drawImage(
            QPoint(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2),
            image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        return QPixmap::fromImage(composeStatusIcon(m_style, scale, side));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    QIconEngine* clone() const override { return new StatusIconEngine(m_style); }
    QString key() const override { return QStringLiteral("lumra.status"); }

private:
    const StatusIconStyle m_style;
};

} // namespace

QIcon statusIcon(const StatusIconStyle& style) {
    return QIcon(new StatusIconEngine(style));
}

} // namespace lumra
