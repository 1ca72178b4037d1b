/*
 * Paints the radar canvas from cached images and redraws only what changes. The background, panel,
 * disc, rings and cross hair are rendered once per geometry into an untinted image, and a copy of
 * it gets the outer ring stroked in the score's colour. The rotating sweep is blended into a
 * further copy, and each paint copies only the dirty rectangles to the screen, drawing the centre
 * symbol, score and verdict over them when they are touched. setFace and setSweepAngle choose the
 * regions to repaint: while animated, face changes collect damage that the next sweep step
 * repaints along with the old and new wedges. A hide that the window system did not start drops
 * every cache.
 */
#include "windows/radar/RadarCanvasView.h"

#include "qt/CardFrame.h"
#include "qt/KitFonts.h"
#include "qt/PaintGuard.h"
#include "qt/Palette.h"
#include "qt/SymbolRegistry.h"
#include "windows/radar/viewmodel/RadarCanvasGeometry.h"

#include <QFontMetricsF>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>
#include <cstring>

namespace lumra {

namespace {

constexpr double kPanelCornerRadius = 20;
constexpr double kCentreSymbolSize = 34;
constexpr double kCentreSpacing = 6;
// The sweep's opacity at its leading edge's far end and at the far side of
// the disc, between which its gradient runs.
constexpr double kSweepNearOpacity = 0.28;
constexpr double kSweepFarOpacity = 0.03;

// Built once on first use; the disc gradient runs from this colour to discOuter.
const QColor& discInner() {
    static const QColor color = paletteColor(0.06, 0.12, 0.09);
    return color;
}

const QColor& discOuter() {
    static const QColor color = paletteColor(0.03, 0.05, 0.07);
    return color;
}

// Converts RadarPoint to QPointF, which keeps its coordinates as doubles.
QPointF toQt(const RadarPoint& point) {
    return {point.x, point.y};
}

// Built once: a frame that draws the centre asks for both.
const QFont& numberFont() {
    static const QFont font = kitFont(32, QFont::Bold);
    return font;
}
const QFont& verdictFont() {
    static const QFont font = kitFont(12, QFont::DemiBold);
    return font;
}

// Measured once: building font metrics every frame shows in a profile.
double numberHeight() {
    static const double height = QFontMetricsF(numberFont()).height();
    return height;
}
double verdictHeight() {
    static const double height = QFontMetricsF(verdictFont()).height();
    return height;
}

} // namespace

// Qt does not erase the widget before painting; paintEvent covers every dirty rectangle from the
// frame image, which already includes the parent's background.
RadarCanvasView::RadarCanvasView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

RadarCanvasView::~RadarCanvasView() = default;

RadarCanvasView::CentredLine::CentredLine() = default;
RadarCanvasView::CentredLine::~CentredLine() = default;

// The layout is cached against the text, font and logical DPI and rebuilt only when one of them
// changes. Empty text draws nothing and leaves the cache as it was.
void RadarCanvasView::CentredLine::draw(QPainter& painter, const QRectF& rect, const QString& text,
                                        const QRegion& dirty) {
    if (text.isEmpty())
        return;
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (!m_layout || text != m_text || painter.font() != m_font || dpi != m_dpi) {
        m_text = text;
        m_font = painter.font();
        m_dpi = dpi;
        m_layout = std::make_unique<QTextLayout>(text, m_font, painter.device());
        m_layout->setCacheEnabled(true);
        m_layout->beginLayout();
        // One line that never wraps, as drawText without word wrap.
        m_layout->createLine().setLineWidth(0x01000000);
        m_layout->endLayout();
    }
    const QTextLine line = m_layout->lineAt(0);
    const double height = line.ascent() + line.descent();
    // Centred by advance and by ascent plus descent: in a rect 200 wide, a line with an advance of
    // 60 starts 70 in.
    const QPointF position(rect.x() + (rect.width() - line.horizontalAdvance()) / 2,
                           rect.y() + (rect.height() - height) / 2);
    // Most sweep frames pass beside the line. A few pixels spare for
    // glyphs that reach past their advance.
    const QRectF bounds(position, QSizeF(line.horizontalAdvance(), height));
    // The line is drawn only when the dirty region meets its bounds grown by 4 pixels on every
    // side.
    if (dirty.intersects(bounds.adjusted(-4, -4, 4, 4).toAlignedRect()))
        line.draw(&painter, position);
}

// An equal face changes nothing. Otherwise the accessible name becomes the score text and the
// verdict joined by a space.
void RadarCanvasView::setFace(const Face& face) {
    if (face == m_face)
        return;
    const bool recoloured = face.tint != m_face.tint;
    m_face = face;
    setAccessibleName(m_face.scoreText + QLatin1Char(' ') + m_face.verdict);
    // Not animated: repaint everything now. Animated: keep the damage for the next sweep step. A
    // new tint damages the whole canvas, because the outer ring, the sweep and the symbol all take
    // their colour from it; other changes damage only the centre stack.
    if (!m_animated)
        update();
    else if (recoloured)
        m_faceDamage = rect();
    else
        m_faceDamage += centreStackRect().toAlignedRect();
}

// Turning animation off would strand any damage still waiting for a sweep step, so it is dropped
// and the whole canvas repainted. Turning it on repaints nothing.
void RadarCanvasView::setAnimated(bool animated) {
    m_animated = animated;
    if (!m_animated && !m_faceDamage.isEmpty()) {
        m_faceDamage = QRegion();
        update();
    }
}

// Animated steps repaint the union of the previous wedge, the new wedge and any face damage, then
// clear that damage.
void RadarCanvasView::setSweepAngle(double degrees) {
    const double previous = m_sweepAngle;
    m_sweepAngle = degrees;
    if (!m_animated) {
        update();
        return;
    }
    // Only the wedge moves: the rest of the canvas stays as it is. The
    // previous frame's region is usually still at hand.
    const QRegion was =
        m_sweepRegion && m_sweepRegion->degrees == previous && m_sweepRegion->size == size()
            ? m_sweepRegion->region
            : sweepRegion(previous);
    // Remembered so that the next step can reuse this region as its previous one while the size is
    // unchanged.
    m_sweepRegion = SweepRegion{degrees, size(), sweepRegion(degrees)};
    update(was + m_sweepRegion->region + m_faceDamage);
    m_faceDamage = QRegion();
}

// The region is a union of rectangles from radarSectorCover spanning the kRadarSweepDegrees that
// end at degrees, each rounded outward to whole pixels.
QRegion RadarCanvasView::sweepRegion(double degrees) const {
    const RadarRect square = radarSquare(width(), height());
    const double radius = square.width / 2;
    // Two pixels for the antialiased edges.
    QRegion region;
    for (const RadarRect& r : radarSectorCover({square.x + radius, square.y + radius}, radius,
                                               degrees - kRadarSweepDegrees, degrees, 2))
        region += QRectF(r.x, r.y, r.width, r.height).toAlignedRect();
    return region;
}

// The stack is symbol, spacing, number, spacing and verdict, centred vertically: with a number 40
// high and a verdict 16 high, it is 102 tall, so on a canvas 400 high it starts at 149.
double RadarCanvasView::centreStackTop() const {
    const double stackHeight =
        kCentreSymbolSize + kCentreSpacing + numberHeight() + kCentreSpacing + verdictHeight();
    return height() / 2.0 - stackHeight / 2;
}

// As wide as the disc and, since height less twice the top equals the stack's height, exactly as
// tall as the stack.
QRectF RadarCanvasView::centreStackRect() const {
    const double diameter = radarSquare(width(), height()).width;
    const double top = centreStackTop();
    return QRectF(width() / 2.0 - diameter / 2, top, diameter, height() - 2 * top);
}

QRectF RadarCanvasView::centreSymbolRect() const {
    return QRectF(width() / 2.0 - kCentreSymbolSize / 2, centreStackTop(), kCentreSymbolSize,
                  kCentreSymbolSize);
}

namespace {

// Copies from into to, which keeps its buffer when the sizes match.
void copyPixels(const QImage& from, QImage& to) {
    // A raw copy of sizeInBytes is only valid when size, format and stride all match; otherwise
    // the destination is replaced by a fresh copy.
    if (to.size() != from.size() || to.format() != from.format() ||
        to.bytesPerLine() != from.bytesPerLine()) {
        to = from.copy();
    } else {
        std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
    }
    to.setDevicePixelRatio(from.devicePixelRatio());
}

} // namespace

// Two cache levels. The untinted image is valid for one geometry, parent size and device pixel
// ratio; the parent's size matters because its background is rendered into the image. The tinted
// image also depends on the face's tint.
const QImage& RadarCanvasView::staticLayers() {
    const double ratio = devicePixelRatioF();
    const QSize parentSize = parentWidget() ? parentWidget()->size() : QSize();
    const bool sameSize = !m_untintedLayers.isNull() && m_layersGeometry == geometry() &&
                          m_layersParentSize == parentSize &&
                          m_untintedLayers.devicePixelRatio() == ratio;
    if (sameSize && !m_staticLayers.isNull() && m_staticLayersTint == m_face.tint)
        return m_staticLayers;
    if (!sameSize) {
        m_untintedLayers = paintUntintedLayers(ratio);
        m_layersGeometry = geometry();
        m_layersParentSize = parentSize;
    }
    // A new score colour strokes only the ring again.
    copyPixels(m_untintedLayers, m_staticLayers);
    paintOuterRing(m_staticLayers);
    m_staticLayersTint = m_face.tint;
    // sweepFrame's row-by-row restore assumes its frame was built over these exact layers, so
    // forgetting its wedge makes it copy them whole on the next call.
    m_sweepFrameWedge.reset();
    return m_staticLayers;
}

QImage RadarCanvasView::paintUntintedLayers(double ratio) const {
    // Sized in device pixels. RGB32 keeps four bytes per pixel, which sweepFrame's row copies and
    // blendRadarSweep's 32-bit access rely on. The black fill shows where there is no parent to
    // render.
    QImage layers(size() * ratio, QImage::Format_RGB32);
    layers.setDevicePixelRatio(ratio);
    layers.fill(Qt::black);
    QPainter painter(&layers);
    // The window's own background under the panel: the canvas paints
    // opaquely, so a frame repaints nothing behind it.
    if (parentWidget())
        parentWidget()->render(&painter, QPoint(0, 0), QRegion(geometry()),
                               QWidget::DrawWindowBackground);
    painter.setRenderHint(QPainter::Antialiasing);

    paintCard(painter, QRectF(rect()),
              CardStyle{.fill = withOpacity(WindowPalette::radarPanelFill(), 0.6),
                        .border = WindowPalette::border(),
                        .cornerRadius = kPanelCornerRadius});

    const RadarRect square = radarSquare(width(), height());
    const double diameter = square.width;
    const QRectF squareRect(square.x, square.y, diameter, diameter);
    const QPointF centre = squareRect.center();
    QPainterPath circle;
    circle.addEllipse(squareRect);
    // The clip keeps the disc, rings and cross hair inside the circle; paintOuterRing uses its own
    // painter, so its stroke is not clipped.
    painter.setClipPath(circle);

    // Disc.
    const RadarDiscGradient disc = radarDiscGradient(diameter);
    QRadialGradient discGradient(centre, disc.outerRadius);
    // The inner colour is flat out to innerRadius and blends into the outer colour by outerRadius;
    // the stop is capped at 1, since a gradient stop cannot exceed it. Radii of 60 and 120 give a
    // stop at 0.5.
    discGradient.setColorAt(std::min(1.0, disc.innerRadius / disc.outerRadius), discInner());
    discGradient.setColorAt(1, discOuter());
    painter.fillRect(squareRect, discGradient);

    // Rings.
    painter.setPen(QPen(withOpacity(statusColor(StatusColor::mint), 0.16), 1));
    painter.setBrush(Qt::NoBrush);
    for (const double ring : radarRingDiameters(diameter))
        painter.drawEllipse(centre, ring / 2, ring / 2);

    // Cross hair.
    QPainterPath cross;
    for (const RadarLine& line : radarCrossHair(diameter)) {
        // Cross hair endpoints are relative to the square's top-left corner.
        cross.moveTo(squareRect.topLeft() + toQt(line.from));
        cross.lineTo(squareRect.topLeft() + toQt(line.to));
    }
    painter.setPen(QPen(withOpacity(statusColor(StatusColor::mint), 0.12), 1));
    painter.drawPath(cross);
    return layers;
}

void RadarCanvasView::paintOuterRing(QImage& layers) const {
    // Above the clipped layers. Stroking it is the dearest part of a frame,
    // so it is drawn here and the sweep stops at its inner edge instead of
    // passing beneath it.
    QPainter painter(&layers);
    painter.setRenderHint(QPainter::Antialiasing);
    const RadarRect square = radarSquare(width(), height());
    const double diameter = square.width;
    const QPointF centre = QRectF(square.x, square.y, diameter, diameter).center();
    // The stroke is centred on the disc's edge, so half its width falls outside the disc.
    painter.setPen(QPen(withOpacity(statusColor(m_face.tint), 0.9), kRadarOuterRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

// Everything is in device pixels. The wedge's radius stops at the ring's inner edge: with a radius
// of 150 and a ring 4 wide, it reaches 148. The gradient still spans the full radius, and the mask
// drops the alpha byte, leaving red, green and blue.
RadarSweepPaint RadarCanvasView::sweepPaint(double ratio) const {
    const RadarRect square = radarSquare(width(), height());
    const double radius = square.width / 2;
    const double underRing = std::max(0.0, radius - kRadarOuterRingWidth / 2);
    const RadarWedge wedge =
        radarSweepWedge(RadarRect{-underRing, -underRing, 2 * underRing, 2 * underRing});
    return RadarSweepPaint{
        .centre = {(square.x + radius) * ratio, (square.y + radius) * ratio},
        .radius = wedge.radius * ratio,
        .gradientRadius = radius * ratio,
        .leadingDegrees = m_sweepAngle + wedge.endAngleDegrees,
        .widthDegrees = wedge.endAngleDegrees - wedge.startAngleDegrees,
        .rgb = statusColor(m_face.tint).rgb() & 0xffffffu,
        .nearOpacity = kSweepNearOpacity,
        .farOpacity = kSweepFarOpacity,
    };
}

// Returns the cached frame while the wedge and size are unchanged.
const QImage& RadarCanvasView::sweepFrame(const QImage& layers) {
    const RadarSweepPaint wedge = sweepPaint(layers.devicePixelRatio());
    if (m_sweepFrameWedge == wedge && m_sweepFrame.size() == layers.size())
        return m_sweepFrame;
    const int width = layers.width();
    const RadarPixelRect whole{0, 0, width, layers.height()};
    // Copied whole on the first frame, after a size or stride change, or after staticLayers has
    // reset the wedge.
    if (!m_sweepFrameWedge || m_sweepFrame.size() != layers.size() ||
        m_sweepFrame.bytesPerLine() != layers.bytesPerLine()) {
        copyPixels(layers, m_sweepFrame);
    } else {
        // The new wedge's runs are blended from the layers below; of the old
        // wedge only what lies outside them needs the layers back.
        const RadarSweepRows oldRows(*m_sweepFrameWedge);
        const RadarSweepRows newRows(wedge);
        const RadarPixelRect old = intersected(oldRows.bounds(), whole);
        for (int y = old.y; y < old.y + old.height; ++y) {
            const RadarPixelRun was = oldRows.run(y);
            const RadarPixelRun is = newRows.run(y);
            const auto restore = [&](int first, int last) {
                first = std::max(first, 0);
                last = std::min(last, width - 1);
                if (first <= last)
                    std::memcpy(m_sweepFrame.scanLine(y) + first * 4,
                                layers.constScanLine(y) + first * 4,
                                static_cast<std::size_t>(last - first + 1) * 4);
            };
            // With an old run of 100 to 180 and a new run of 150 to 230, only 100 to 149 is
            // restored; the second call's range, 231 to 180, is empty. A row with no new run gets
            // its whole old run back.
            if (is.first > is.last) {
                restore(was.first, was.last);
            } else {
                restore(was.first, std::min(was.last, is.first - 1));
                restore(std::max(was.first, is.last + 1), was.last);
            }
        }
    }
    // The stride is passed in pixels, four bytes each, and the whole image is the target
    // rectangle.
    blendRadarSweep(wedge, reinterpret_cast<const std::uint32_t*>(layers.constBits()),
                    reinterpret_cast<std::uint32_t*>(m_sweepFrame.bits()),
                    m_sweepFrame.bytesPerLine() / 4, whole);
    m_sweepFrameWedge = wedge;
    return m_sweepFrame;
}

// A small cache keyed on symbol name, colour and device pixel ratio. When it holds kKeptSymbols,
// the oldest entry is dropped before a new one is added.
QPixmap RadarCanvasView::centreSymbol(const QColor& colour) {
    const double ratio = devicePixelRatioF();
    for (const CentreSymbol& kept : m_symbols) {
        if (kept.name == m_face.symbolName && kept.colour == colour &&
            kept.pixmap.devicePixelRatio() == ratio)
            return kept.pixmap;
    }
    // A score that wavers between two colours draws each symbol once.
    if (m_symbols.size() >= kKeptSymbols)
        m_symbols.erase(m_symbols.begin());
    m_symbols.push_back(
        {m_face.symbolName, colour,
         symbolPixmap(m_face.symbolName, QSizeF(kCentreSymbolSize, kCentreSymbolSize), colour,
                      ratio)});
    return m_symbols.back().pixmap;
}

void RadarCanvasView::paintEvent(QPaintEvent* event) try {
    QPainter painter(this);
    // Background, panel, disc, rings, cross hair and outer ring change only
    // with the geometry and the score's colour; the sweep is blended into a
    // copy of them.
    const QImage& frame = sweepFrame(staticLayers());
    // The frame is in device pixels, so each dirty rectangle is scaled by the ratio to select its
    // source.
    const double ratio = frame.devicePixelRatio();
    // Rectangle by rectangle: a rectangular clip lets the raster engine copy
    // rows instead of blending spans.
    for (const QRect& dirty : event->region()) {
        painter.setClipRect(dirty);
        painter.drawImage(dirty, frame,
                          QRectF(dirty.x() * ratio, dirty.y() * ratio, dirty.width() * ratio,
                                 dirty.height() * ratio));
    }
    painter.setClipping(false);

    // Centre: symbol, number, verdict; most sweep frames leave it alone.
    if (!event->region().intersects(centreStackRect().toAlignedRect()))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const RadarRect square = radarSquare(width(), height());
    const double diameter = square.width;
    const double centreX = square.x + diameter / 2;
    const QRectF symbolRect = centreSymbolRect();
    // The symbol is looked up and drawn only when the dirty region touches its rectangle.
    if (event->region().intersects(symbolRect.toAlignedRect())) {
        const QPixmap symbol = centreSymbol(statusColor(m_face.tint));
        if (!symbol.isNull())
            painter.drawPixmap(symbolRect.topLeft(), symbol);
    }
    // Each line advances top by its height plus kCentreSpacing, the same sum centreStackTop uses,
    // so the stack fills centreStackRect.
    double top = symbolRect.bottom() + kCentreSpacing;
    // The text rect is as wide as the disc, at least 1.
    const double textWidth = std::max(1.0, diameter);
    painter.setFont(numberFont());
    painter.setPen(WindowPalette::primaryText());
    m_numberLine.draw(painter, QRectF(centreX - textWidth / 2, top, textWidth, numberHeight()),
                      m_face.scoreText, event->region());
    top += numberHeight() + kCentreSpacing;
    painter.setFont(verdictFont());
    painter.setPen(WindowPalette::secondaryText());
    m_verdictLine.draw(painter, QRectF(centreX - textWidth / 2, top, textWidth, verdictHeight()),
                       m_face.verdict, event->region());
} catch (...) {
    LUMRA_LOG_FAILED_PAINT();
}

void RadarCanvasView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closed, not minimised: the next showing draws the layers afresh.
    if (event->spontaneous())
        return;
    // With the untinted layers gone, the next paint rebuilds every layer, the sweep frame and the
    // symbols from scratch.
    m_untintedLayers = QImage();
    m_staticLayers = QImage();
    m_sweepFrame = QImage();
    m_sweepFrameWedge.reset();
    m_symbols.clear();
}

} // namespace lumra
