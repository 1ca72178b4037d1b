#include "app/StatusIcon.h"

#include "app/QtStatusItem.h"
#include "qt/Palette.h"
#include "tests/app/AppTestFixture.h"
#include "viewkit/Contrast.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace lumra::test {
namespace {

using G = StatusIconGeometry;

// A point of the design on the canvas it is fitted into (y down).
constexpr QPointF onCanvas(QPointF design) {
    return design * G::fitScale;
}

// A point of the badge's disc clear of every glyph (its left side), and one
// near its bottom, by the canvas edge: in canvas points, y down.
constexpr QPointF discSide =
    onCanvas({G::badgeX + 0.15 * G::badgeSide, G::badgeTopFromTop + 0.5 * G::badgeSide});
constexpr QPointF discBottom = onCanvas({G::badgeX + 0.3 * G::badgeSide, 17.5});

QColor pixelAt(const QImage& image, QPointF point) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(point.x() * ratio),
                            static_cast<int>(point.y() * ratio));
}

// A contact sheet of icons saved as a screen for review.
void saveSheet(const QImage& sheet, const QString& name) {
    QLabel label;
    label.setPixmap(QPixmap::fromImage(sheet));
    label.resize(sheet.size());
    test::saveScreen(&label, name);
}

void expectColor(const QColor& actual, const QColor& expected, const std::string& what) {
    EXPECT_NEAR(actual.red(), expected.red(), 2) << what;
    EXPECT_NEAR(actual.green(), expected.green(), 2) << what;
    EXPECT_NEAR(actual.blue(), expected.blue(), 2) << what;
    EXPECT_NEAR(actual.alpha(), expected.alpha(), 2) << what;
}

TEST(StatusIconTest, EachStateHasItsBadgeAndItsColour) {
    struct Row {
        HealthState state;
        const char* symbol;
        QColor tint;
    };
    const std::vector<Row> rows{
        {HealthState::good, "checkmark.circle.fill", statusColor(StatusColor::green)},
        {HealthState::warning, "exclamationmark.circle.fill", statusColor(StatusColor::orange)},
        {HealthState::poor, "xmark.circle.fill", statusColor(StatusColor::red)},
        {HealthState::disconnected, "pause.circle.fill", QColor(128, 128, 128)}};
    for (const Row& row : rows) {
        for (bool colourful : {true, false}) {
            const StatusIconStyle style = statusIconStyle(row.state, colourful);
            EXPECT_EQ(style.badgeSymbolName, row.symbol);
            EXPECT_EQ(style.baseSymbolName, "wifi");
            const QImage icon =
                composeStatusIcon(style, 2.0).convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(icon.size(), QSize(36, 36));
            const QColor expected = colourful ? row.tint : statusIconLabelColor();
            const std::string what =
                std::string(rawValue(row.state)) + (colourful ? " colourful" : " plain");
            expectColor(pixelAt(icon, discSide), expected, what);
            expectColor(pixelAt(icon, discBottom), expected, what + " by the edge");
        }
    }
    EXPECT_EQ(statusAccessibilityText(HealthState::good), "Lumra status good");
    EXPECT_EQ(statusAccessibilityText(HealthState::disconnected), "Lumra status disconnected");
}

StatusRgba rgba(const QColor& color) {
    return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
            static_cast<std::uint8_t>(color.blue()), static_cast<std::uint8_t>(color.alpha())};
}

// The icon drawn on a tray panel of one colour.
QImage onPanel(const QImage& icon, const QColor& panel) {
    QImage image(icon.size(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(icon.devicePixelRatio());
    image.fill(panel);
    QPainter painter(&image);
    painter.drawImage(QPointF(0, 0), icon);
    return image;
}

TEST(StatusIconTest, EveryBadgeReadsOnALightAndADarkPanel) {
    const QColor light(0xF0, 0xF0, 0xF0), dark(0x20, 0x20, 0x20);
    constexpr double ratio = 4.0;
    const double r = G::badgeDiscRadius * G::fitScale;
    const QPointF centre =
        onCanvas({G::badgeX + G::badgeSide / 2, G::badgeTopFromTop + G::badgeSide / 2});
    // Left of the disc: the fill just inside its edge, the ring just outside.
    const QPointF fillPoint = centre - QPointF(r - 0.4, 0);
    const QPointF ringPoint = centre - QPointF(r + G::outlineWidth * G::fitScale / 2, 0);
    QImage sheet(QSize(8 * 80, 2 * 80), QImage::Format_ARGB32);
    sheet.fill(Qt::black);
    QPainter sheetPainter(&sheet);
    std::vector<QImage> badges;
    int column = 0;
    for (bool colourful : {false, true}) {
        for (HealthState state : {HealthState::good, HealthState::warning, HealthState::poor,
                                  HealthState::disconnected}) {
            const QImage icon = composeStatusIcon(statusIconStyle(state, colourful), ratio)
                                    .convertToFormat(QImage::Format_ARGB32);
            badges.push_back(icon);
            int row = 0;
            for (const QColor& panel : {light, dark}) {
                const QImage shown = onPanel(icon, panel);
                const StatusRgba fill = rgba(pixelAt(shown, fillPoint));
                const StatusRgba ring = rgba(pixelAt(shown, ringPoint));
                // The badge's outline: the fill or the ring stands out.
                const double edge =
                    std::max(contrastRatio(fill, rgba(panel)), contrastRatio(ring, rgba(panel)));
                // The glyph on the fill: the darkest against the lightest
                // pixel of the disc's inner part.
                double darkest = 1.0, lightest = 0.0;
                for (int y = 0; y < shown.height(); ++y) {
                    for (int x = 0; x < shown.width(); ++x) {
                        const QPointF p((x + 0.5) / ratio, (y + 0.5) / ratio);
                        if (QLineF(p, centre).length() > 0.75 * r)
                            continue;
                        const double l = relativeLuminance(rgba(shown.pixelColor(x, y)));
                        darkest = std::min(darkest, l);
                        lightest = std::max(lightest, l);
                    }
                }
                const double glyph = (lightest + 0.05) / (darkest + 0.05);
                const std::string what = std::string(rawValue(state)) +
                                         (colourful ? " colourful" : " plain") +
                                         (row == 0 ? " on light" : " on dark");
                EXPECT_GE(edge, 3.0) << what;
                EXPECT_GE(glyph, 3.0) << what;
                std::printf("%-28s edge %5.2f:1  glyph %5.2f:1\n", what.c_str(), edge, glyph);
                sheetPainter.drawImage(QRectF(column * 80, row * 80, 80, 80), shown);
                ++row;
            }
            ++column;
        }
    }
    sheetPainter.end();
    // Each state and the pause badge are pictures of their own.
    for (std::size_t i = 0; i < badges.size(); ++i)
        for (std::size_t j = i + 1; j < badges.size(); ++j)
            EXPECT_NE(badges[i], badges[j]) << i << " " << j;
    saveSheet(sheet, "tray-icon-panels");
}

// The Wi-Fi glyph's arcs, in icon points (y down).
constexpr QPointF glyphCentre{G::glyphX, G::glyphY};
constexpr double arcRadii[] = {G::arcPitch, 2 * G::arcPitch, 3 * G::arcPitch};

// The strongest contrast against the panel across each arc, along rays from
// the glyph's centre every 10 degrees, where the arc lies clear of the badge
// and its ring; the weakest of those. A glyph reads where some band of its
// stroke (its light core or its dark edge) stands out from the panel.
double weakestGlyphContrast(const QImage& shown, const QColor& panel, std::string& where) {
    // Design points to pixels.
    const double scale = shown.width() / G::canvasSide * G::fitScale;
    const QPointF badgeCentre(StatusIconGeometry::badgeX + StatusIconGeometry::badgeSide / 2,
                              StatusIconGeometry::badgeTopFromTop +
                                  StatusIconGeometry::badgeSide / 2);
    const double badgeReach =
        StatusIconGeometry::badgeDiscRadius + StatusIconGeometry::outlineWidth + 0.5;
    double weakest = 21.0;
    for (const double radius : arcRadii) {
        for (int degrees = -40; degrees <= 40; degrees += 10) {
            const double angle = degrees * M_PI / 180.0;
            const QPointF direction(std::sin(angle), -std::cos(angle));
            // Half the gap between neighbouring arcs either side.
            const double half = G::arcPitch / 2;
            bool clear = true;
            for (double along = -half; along <= half; along += 0.25)
                clear = clear &&
                        QLineF(glyphCentre + direction * (radius + along), badgeCentre).length() >
                            badgeReach;
            if (!clear)
                continue;
            double strongest = 1.0;
            for (double along = -half; along <= half; along += 0.05) {
                const QPointF point = (glyphCentre + direction * (radius + along)) * scale;
                const int x = static_cast<int>(point.x()), y = static_cast<int>(point.y());
                if (x < 0 || y < 0 || x >= shown.width() || y >= shown.height())
                    continue;
                strongest =
                    std::max(strongest, contrastRatio(rgba(shown.pixelColor(x, y)), rgba(panel)));
            }
            if (strongest < weakest) {
                weakest = strongest;
                where = "arc " + std::to_string(radius) + " at " + std::to_string(degrees) + "°";
            }
        }
    }
    return weakest;
}

// At the size the tray is handed (36 pixels for 18 points) and scaled down,
// as hosts show it, to 22 and 16 pixels: on the light panels of trays
// (#F0F0F0, trayer's #DCDAD5) and a dark one (#202020) the glyph stands out
// at least 3:1 in every state.
TEST(StatusIconTest, TheGlyphReadsOnLightAndDarkPanelsInEveryState) {
    const std::vector<std::pair<QColor, const char*>> panels{{QColor(0xF0, 0xF0, 0xF0), "#F0F0F0"},
                                                             {QColor(0xDC, 0xDA, 0xD5), "#DCDAD5"},
                                                             {QColor(0x20, 0x20, 0x20), "#202020"}};
    constexpr int cell = 88;
    QImage sheet(QSize(8 * cell, 3 * 3 * cell), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    int column = 0;
    for (bool colourful : {false, true}) {
        for (HealthState state : {HealthState::good, HealthState::warning, HealthState::poor,
                                  HealthState::disconnected}) {
            const QImage icon = composeStatusIcon(statusIconStyle(state, colourful), 2.0)
                                    .convertToFormat(QImage::Format_ARGB32);
            const std::string picture =
                std::string(rawValue(state)) + (colourful ? " colourful" : " plain");
            std::vector<std::string> figures(panels.size());
            int row = 0;
            for (const int pixels : {36, 22, 16}) {
                QImage sized =
                    icon.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                sized.setDevicePixelRatio(1.0);
                for (std::size_t p = 0; p < panels.size(); ++p) {
                    const auto& [panel, name] = panels[p];
                    const QImage shown = onPanel(sized, panel);
                    std::string where;
                    const double contrast = weakestGlyphContrast(shown, panel, where);
                    EXPECT_GE(contrast, 3.0) << picture << " at " << pixels << " px on " << name
                                             << ", weakest at " << where;
                    char figure[32];
                    std::snprintf(figure, sizeof figure, "  %d px %5.2f:1", pixels, contrast);
                    figures[p] += figure;
                    // Each pixel drawn several times over: the real pixels,
                    // not a smoothed enlargement.
                    const int zoom = pixels == 16 ? 5 : pixels == 22 ? 4 : 2;
                    sheetPainter.drawImage(QPoint(column * cell, row * cell),
                                           shown.scaled(pixels * zoom, pixels * zoom));
                    ++row;
                }
            }
            for (std::size_t p = 0; p < panels.size(); ++p)
                std::printf("%-24s on %s: glyph%s\n", picture.c_str(), panels[p].second,
                            figures[p].c_str());
            ++column;
        }
    }
    sheetPainter.end();
    saveSheet(sheet, "tray-icon-glyph-panels");
}

TEST(StatusIconTest, TheBadgeLiesWhollyInsideTheCanvasAtEverySize) {
    // The design: in the lower-right corner, past the edges.
    EXPECT_DOUBLE_EQ(G::badgeX, 8.72);
    EXPECT_DOUBLE_EQ(G::badgeY, -0.8);
    EXPECT_DOUBLE_EQ(G::badgeSide, 10.08);
    EXPECT_DOUBLE_EQ(G::badgeSide / G::canvasSide, 0.56);
    EXPECT_DOUBLE_EQ(G::badgeX + G::badgeSide, 18.8);
    // Fitted: the ring touches the right and bottom edges.
    const QPointF centre(G::badgeX + G::badgeSide / 2, G::badgeTopFromTop + G::badgeSide / 2);
    EXPECT_NEAR((centre.x() + G::ringRadius) * G::fitScale, G::canvasSide, 1e-9);
    EXPECT_NEAR((centre.y() + G::ringRadius) * G::fitScale, G::canvasSide, 1e-9);
    // At every size a tray may ask for, at 1 x and 2 x: the ring as laid on
    // the pixel grid is within a pixel of the fitted design, and its
    // outline all round the disc is on the canvas, in the outline colour
    // where it is two pixels wide or more (thinner, its edges blend).
    const QColor outline = statusIconOutlineColor();
    for (const double ratio : {1.0, 2.0}) {
        for (int side = 16; side <= 64; ++side) {
            const QImage icon =
                composeStatusIcon(statusIconStyle(HealthState::disconnected, true), ratio, side)
                    .convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(icon.width(), std::lround(side * ratio));
            const StatusIconPixels pixels = statusIconPixels(icon.width());
            const double scale = side * ratio / G::canvasSide * G::fitScale;
            EXPECT_NEAR(pixels.badgeCentre(), centre.x() * scale, 1.0) << side << " at " << ratio;
            EXPECT_NEAR(pixels.ringDiameter() / 2.0, G::ringRadius * scale, 1.0)
                << side << " at " << ratio;
            const QPointF onGrid(pixels.badgeCentre(), pixels.badgeCentre());
            int cut = 0, pale = 0;
            for (int degrees = 0; degrees < 360; degrees += 10) {
                const double angle = degrees * M_PI / 180.0;
                const QPointF point = onGrid + QPointF(std::cos(angle), std::sin(angle)) *
                                                   (pixels.discDiameter + pixels.ringWidth) / 2.0;
                const int x = static_cast<int>(point.x()), y = static_cast<int>(point.y());
                if (x < 0 || y < 0 || x >= icon.width() || y >= icon.height()) {
                    ++cut;
                    continue;
                }
                const QColor pixel = icon.pixelColor(x, y);
                const bool wide = pixels.ringWidth >= 2;
                if (wide && (pixel.alpha() < 200 || std::abs(pixel.red() - outline.red()) > 60))
                    ++pale;
            }
            EXPECT_EQ(cut, 0) << side << " px at " << ratio << " x: ring points off the canvas";
            EXPECT_EQ(pale, 0) << side << " px at " << ratio << " x: ring points not dark";
        }
    }
    // Above and left of the badge box no badge colour is painted.
    const QImage icon = composeStatusIcon(statusIconStyle(HealthState::poor, true), 1.0)
                            .convertToFormat(QImage::Format_ARGB32);
    const QColor red = statusColor(StatusColor::red);
    const int corner = static_cast<int>(G::badgeX * G::fitScale);
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            if (x >= corner && y >= corner)
                continue;
            EXPECT_NE(icon.pixelColor(x, y).rgb(), red.rgb()) << x << "," << y;
        }
    }
    EXPECT_TRUE(composeStatusIcon(StatusIconStyle{"no.such.badge", std::nullopt, "wifi"}).isNull());
}

// The dark and the light tray panel the glyph is measured on.
const QColor darkPanel(0x1F, 0x1F, 0x1F), lightPanel(0xEF, 0xEF, 0xEF);

// Whether a device pixel of an icon drawn on canvas pixels lies on the
// badge or its ring (the design's, fitted), or within two pixels of it (as
// laid on the pixel grid the ring moves by up to a pixel).
bool onBadge(int canvas, int x, int y) {
    const double scale = canvas / G::designExtent;
    const double centre = (G::badgeX + G::badgeSide / 2) * scale;
    return QLineF(QPointF(x + 0.5, y + 0.5), QPointF(centre, centre)).length() <
           G::ringRadius * scale + 2;
}

// The icon composed at that size and ratio on a panel, in device pixels.
QImage shownOn(const StatusIconStyle& style, double side, double ratio, const QColor& panel) {
    QImage icon = composeStatusIcon(style, ratio, side);
    icon.setDevicePixelRatio(1.0);
    return onPanel(icon, panel);
}

// The median contrast against the panel of the pixels off the badge and its
// ring that differ from the panel (more than 1.05:1): how much of what the
// glyph puts on the panel reads there.
double medianGlyphContrast(const QImage& shown, const QColor& panel) {
    std::vector<double> contrasts;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (onBadge(shown.width(), x, y))
                continue;
            const double contrast = contrastRatio(rgba(shown.pixelColor(x, y)), rgba(panel));
            if (contrast > 1.05)
                contrasts.push_back(contrast);
        }
    }
    if (contrasts.empty())
        return 1.0;
    std::sort(contrasts.begin(), contrasts.end());
    const std::size_t middle = contrasts.size() / 2;
    return contrasts.size() % 2 != 0 ? contrasts[middle]
                                     : (contrasts[middle - 1] + contrasts[middle]) / 2;
}

// Which of the colours a pixel is (within a few rounding steps), or -1 for
// a blend of them.
int toneOf(const QColor& pixel, const std::vector<QColor>& tones) {
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const QColor& tone = tones[i];
        if (std::abs(pixel.red() - tone.red()) <= 12 &&
            std::abs(pixel.green() - tone.green()) <= 12 &&
            std::abs(pixel.blue() - tone.blue()) <= 12 &&
            std::abs(pixel.alpha() - tone.alpha()) <= 12)
            return static_cast<int>(i);
    }
    return -1;
}

// The glyph's own colours, on a panel (or transparent).
std::vector<QColor> glyphTones(const QColor& panel) {
    return {panel, statusIconOutlineColor(), statusIconHalftoneColor(), statusIconGlyphColor()};
}

// Off the badge, along every row and column, of the edges between two of
// the glyph's tones on a panel, the share that are soft: a ramp of two
// blended pixels, as a stroke edge between pixels smeared by a fractional
// scale gives, where a sharp one has none or one (longer runs follow an
// edge along its length).
double softEdgeShare(const QImage& shown, const QColor& panel) {
    const std::vector<QColor> tones = glyphTones(panel);
    int soft = 0, sharp = 0;
    for (const bool rows : {true, false}) {
        for (int line = 0; line < shown.width(); ++line) {
            int lastTone = -1, lastAt = -1;
            for (int along = 0; along < shown.width(); ++along) {
                const int x = rows ? along : line, y = rows ? line : along;
                if (onBadge(shown.width(), x, y)) {
                    lastTone = -1;
                    continue;
                }
                const int tone = toneOf(shown.pixelColor(x, y), tones);
                if (tone < 0)
                    continue;
                const int ramp = along - lastAt - 1;
                if (lastTone >= 0 && tone != lastTone && ramp <= 2)
                    ++(ramp == 2 ? soft : sharp);
                lastTone = tone;
                lastAt = along;
            }
        }
    }
    return soft + sharp > 0 ? static_cast<double>(soft) / (soft + sharp) : 0.0;
}

// The pixels on the glyph's vertical through its middle (the middle of the
// top row it reaches), down to the badge, that blend two colours: none when
// the tops of the arcs lie on whole pixel rows.
int blendsAcrossArcTops(const QImage& icon) {
    const std::vector<QColor> tones = glyphTones(Qt::transparent);
    std::vector<int> columns;
    for (int y = 0; y < icon.height() && columns.empty(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (icon.pixelColor(x, y).alpha() > 0)
                columns.push_back(x);
    if (columns.empty())
        return 0;
    // Both middle columns when the glyph's middle is a pixel boundary.
    const int first = columns.front(), last = columns.back();
    int blends = 0;
    for (int x = (first + last) / 2; x <= (first + last + 1) / 2; ++x)
        for (int y = 0; y < icon.height() && !onBadge(icon.width(), x, y); ++y)
            blends += toneOf(icon.pixelColor(x, y), tones) < 0 ? 1 : 0;
    return blends;
}

// The pixels well inside the badge's disc that are neither the disc's
// colour nor its glyph's: none when the glyph's bars and steps are whole
// pixels.
int blendsInsideDisc(const QImage& icon, const QColor& disc) {
    const double scale = icon.width() / G::designExtent;
    const double centre = (G::badgeX + G::badgeSide / 2) * scale;
    const std::vector<QColor> tones{disc, statusIconOutlineColor()};
    int blends = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (QLineF(QPointF(x + 0.5, y + 0.5), QPointF(centre, centre)).length() <
                    G::badgeDiscRadius * scale - 1.5 &&
                toneOf(icon.pixelColor(x, y), tones) < 0)
                ++blends;
    return blends;
}

// The icon draws the brand's glyph from StatusIconGeometry rather than
// the brand asset's picture: the artwork's every arc ("M x y A r r 0 large
// sweep x y") and circle must lie where the geometry has the glyph, or
// the tray shows another shape than the brand's.
TEST(StatusIconTest, TheBrandArtworkHasTheShapeTheIconDraws) {
    QFile file(QStringLiteral(":/assets/MenuBarBrandIcon.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString number = QStringLiteral(R"((-?\d*\.?\d+))");
    const QString gap = QStringLiteral(R"([\s,]*)");
    const QRegularExpression arcPath(QStringLiteral(R"(^\s*M%1)").arg(number) +
                                     (gap + number + gap + QStringLiteral("A") + gap) + number +
                                     (gap + number).repeated(6) + QStringLiteral(R"(\s*$)"));
    std::set<int> arcs; // radii, in pitches
    std::vector<double> circleDiameters;
    QXmlStreamReader svg(&file);
    while (!svg.atEnd()) {
        if (svg.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = svg.attributes();
        const auto value = [&](const char* name) {
            return attributes.value(QLatin1String(name)).toDouble();
        };
        if (svg.name() == QLatin1String("circle")) {
            EXPECT_NEAR(value("cx"), G::glyphX, 0.01);
            EXPECT_NEAR(value("cy"), G::glyphY, 0.01);
            circleDiameters.push_back(2 * value("r"));
        } else if (svg.name() == QLatin1String("path")) {
            const QString d = attributes.value(QLatin1String("d")).toString();
            const QRegularExpressionMatch match = arcPath.match(d);
            ASSERT_TRUE(match.hasMatch()) << qPrintable(d);
            const auto at = [&](int n) {
                return match.captured(n).toDouble();
            };
            const QPointF start(at(1), at(2)), end(at(8), at(9));
            const double r = at(3);
            const bool large = at(6) != 0, sweep = at(7) != 0;
            EXPECT_EQ(at(3), at(4)) << qPrintable(d);
            EXPECT_EQ(at(5), 0) << qPrintable(d);
            // The centre, as SVG finds it from the ends, radius and flags.
            const QPointF half = (start - end) / 2;
            const double across = QPointF::dotProduct(half, half);
            const double k =
                std::sqrt(std::max(0.0, (r * r - across) / across)) * (large != sweep ? 1 : -1);
            const QPointF centre = QPointF(k * half.y(), -k * half.x()) + (start + end) / 2;
            EXPECT_NEAR(centre.x(), G::glyphX, 0.02) << qPrintable(d);
            EXPECT_NEAR(centre.y(), G::glyphY, 0.02) << qPrintable(d);
            // Degrees clockwise from straight up, and the span the arc
            // sweeps (clockwise on screen when `sweep`): evenly either side.
            const auto bearing = [&](QPointF point) {
                return std::atan2(point.x() - centre.x(), centre.y() - point.y()) * 180 / M_PI;
            };
            const double span = std::fmod(
                (sweep ? bearing(end) - bearing(start) : bearing(start) - bearing(end)) + 360, 360);
            EXPECT_NEAR(span, 2 * G::arcHalfSpanDegrees, 0.1) << qPrintable(d);
            EXPECT_NEAR(bearing(start) + (sweep ? span : -span) / 2, 0, 0.1) << qPrintable(d);
            const int arc = static_cast<int>(std::lround(r / G::arcPitch));
            EXPECT_NEAR(r, arc * G::arcPitch, 0.01) << qPrintable(d);
            arcs.insert(arc);
        }
    }
    EXPECT_FALSE(svg.hasError()) << qPrintable(svg.errorString());
    EXPECT_EQ(arcs, (std::set<int>{1, 2, 3}));
    ASSERT_FALSE(circleDiameters.empty());
    EXPECT_NEAR(*std::max_element(circleDiameters.begin(), circleDiameters.end()),
                G::dotOutlineDiameter, 0.01);
}

// At every size a tray asks for, at 1 x and 2 x, and in the taller cells of
// a panel (the square drawn centred): the tops of the glyph's arcs lie on
// whole pixel rows, every badge's glyph on whole pixels, and the ring ends
// whole at the canvas's right and bottom edges.
TEST(StatusIconTest, TheIconLandsOnWholeDevicePixelsAtEverySize) {
    struct Row {
        QSize cell;
        double ratio;
    };
    std::vector<Row> rows{{{22, 26}, 1.0}, {{22, 27}, 2.0}};
    for (const double ratio : {1.0, 2.0})
        for (const int side : {16, 22, 24, 32, 44, 48, 64})
            rows.push_back({{side, side}, ratio});
    for (const Row& row : rows) {
        const std::string what = std::to_string(row.cell.width()) + "x" +
                                 std::to_string(row.cell.height()) + " at " +
                                 std::to_string(static_cast<int>(row.ratio)) + " x";
        const int side = std::min(row.cell.width(), row.cell.height());
        const int canvas = static_cast<int>(std::lround(side * row.ratio));
        // The square as the tray paints it into its cell.
        QtStatusItem item;
        item.setIcon(statusIconStyle(HealthState::good, true));
        QImage cell(row.cell * row.ratio, QImage::Format_ARGB32_Premultiplied);
        cell.setDevicePixelRatio(row.ratio);
        cell.fill(Qt::transparent);
        QPainter painter(&cell);
        item.icon().paint(&painter, QRect(QPoint(0, 0), row.cell));
        painter.end();
        const int top = static_cast<int>((row.cell.height() - side) / 2 * row.ratio);
        const QImage icon = cell.copy(QRect(QPoint(0, top), QSize(canvas, canvas)))
                                .convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(blendsAcrossArcTops(icon), 0) << what;

        // The ring's outermost pixels, right and bottom, are its own.
        const int middle =
            static_cast<int>((G::badgeX + G::badgeSide / 2) * canvas / G::designExtent);
        for (const QColor& edge :
             {icon.pixelColor(canvas - 1, middle), icon.pixelColor(middle, canvas - 1)}) {
            EXPECT_GE(edge.alpha(), 200) << what;
            EXPECT_LE(edge.lightness(), 40) << what;
        }

        for (HealthState state : {HealthState::good, HealthState::warning, HealthState::poor,
                                  HealthState::disconnected}) {
            const QImage badge = composeStatusIcon(statusIconStyle(state, false), row.ratio, side)
                                     .convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(blendsInsideDisc(badge, statusIconLabelColor()), 0)
                << what << ", " << rawValue(state) << " badge";
        }
        std::printf("%-12s soft edges: %.2f on %s, %.2f on %s\n", what.c_str(),
                    softEdgeShare(shownOn(statusIconStyle(HealthState::good, true), side, row.ratio,
                                          darkPanel),
                                  darkPanel),
                    qPrintable(darkPanel.name()),
                    softEdgeShare(shownOn(statusIconStyle(HealthState::good, true), side, row.ratio,
                                          lightPanel),
                                  lightPanel),
                    qPrintable(lightPanel.name()));
    }
}

// On a dark and a light panel, at 22 pixels and at 44 (22 at 2 x, and 44
// at 1 x): most of what the glyph puts on the panel reads at least 3:1 (the
// median of its pixels' contrast, where the strongest pixel across each
// stroke reads even when the stroke is smeared), and few of its edges are
// soft. The icons are saved, enlarged pixel for pixel and as shown, in
// every state.
TEST(StatusIconTest, MostOfTheGlyphReadsAndItsEdgesAreSharpOnADarkAndALightPanel) {
    struct Row {
        double side;
        double ratio;
    };
    const std::vector<Row> rows{{22, 1.0}, {22, 2.0}, {44, 1.0}};
    for (const Row& row : rows) {
        for (const QColor& panel : {darkPanel, lightPanel}) {
            const QImage shown =
                shownOn(statusIconStyle(HealthState::good, true), row.side, row.ratio, panel);
            const double median = medianGlyphContrast(shown, panel);
            const double soft = softEdgeShare(shown, panel);
            std::printf("%2.0f px at %.0f x on %s: median %.2f:1, soft edges %.2f\n", row.side,
                        row.ratio, qPrintable(panel.name()), median, soft);
            EXPECT_GE(median, 3.0)
                << row.side << " px at " << row.ratio << " x on " << qPrintable(panel.name());
            EXPECT_LE(soft, 0.25) << row.side << " px at " << row.ratio << " x on "
                                  << qPrintable(panel.name());
        }
    }
    // Every state at 22 pixels and at 44 (the same pixels as 22 at 2 x).
    constexpr int zoomed = 132;
    for (const int pixels : {22, 44}) {
        QImage sheet(QSize(4 * (zoomed + pixels + 12), 2 * (zoomed + 8)), QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter sheetPainter(&sheet);
        int column = 0;
        for (HealthState state : {HealthState::good, HealthState::warning, HealthState::poor,
                                  HealthState::disconnected}) {
            int sheetRow = 0;
            for (const QColor& panel : {darkPanel, lightPanel}) {
                const QImage shown = shownOn(statusIconStyle(state, true), pixels, 1.0, panel);
                const QPoint at(column * (zoomed + pixels + 12), sheetRow * (zoomed + 8));
                sheetPainter.drawImage(at, shown.scaled(shown.size() * (zoomed / pixels)));
                sheetPainter.drawImage(at + QPoint(zoomed + 4, 0), shown);
                ++sheetRow;
            }
            ++column;
        }
        sheetPainter.end();
        saveSheet(sheet, QStringLiteral("tray-icon-%1-px-on-panels").arg(pixels));
    }
}

// The icon as the tray paints it into its rectangle (the XEmbed host) and
// as a host taking a list of sizes reads it (StatusNotifierItem): the
// design drawn at that size and scale, square and centred, never an image
// of another size stretched.
TEST(StatusIconTest, TheTrayIconIsDrawnForTheSizeAndScaleItIsPaintedAt) {
    QtStatusItem item;
    const StatusIconStyle style = statusIconStyle(HealthState::good, true);
    item.setIcon(style);
    const QIcon icon = item.icon();
    struct Row {
        QSize rect;
        double ratio;
    };
    // A 56-pixel panel at scale 2 gives the icon 44 x 54 pixels.
    for (const Row& row :
         {Row{{22, 27}, 2.0}, Row{{16, 16}, 1.0}, Row{{22, 22}, 1.0}, Row{{24, 24}, 2.0},
          Row{{26, 22}, 1.0}, Row{{32, 32}, 2.0}, Row{{64, 64}, 1.0}, Row{{18, 18}, 2.0}}) {
        QImage painted(row.rect * row.ratio, QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(row.ratio);
        painted.fill(Qt::transparent);
        QPainter painter(&painted);
        icon.paint(&painter, QRect(QPoint(0, 0), row.rect));
        painter.end();
        const int side = std::min(row.rect.width(), row.rect.height());
        QImage design(painted.size(), QImage::Format_ARGB32_Premultiplied);
        design.setDevicePixelRatio(row.ratio);
        design.fill(Qt::transparent);
        QPainter designPainter(&design);
        designPainter.drawImage(
            QPoint((row.rect.width() - side) / 2, (row.rect.height() - side) / 2),
            composeStatusIcon(style, row.ratio, side));
        designPainter.end();
        EXPECT_EQ(painted, design)
            << row.rect.width() << "x" << row.rect.height() << " at " << row.ratio << " x";
    }
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 22, 24, 32, 48, 64})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  composeStatusIcon(style, 1.0, side))
            << side;
    }

    // The icon at 2 x in a 56-pixel panel, light and dark, each state.
    QImage sheet(QSize(8 * 48, 2 * 58), QImage::Format_ARGB32);
    sheet.fill(Qt::black);
    QPainter sheetPainter(&sheet);
    int column = 0;
    for (bool colourful : {false, true}) {
        for (HealthState state : {HealthState::good, HealthState::warning, HealthState::poor,
                                  HealthState::disconnected}) {
            QtStatusItem stateItem;
            stateItem.setIcon(statusIconStyle(state, colourful));
            int row = 0;
            for (const QColor& panel : {QColor(0xF0, 0xF0, 0xF0), QColor(0x20, 0x20, 0x20)}) {
                QImage shown(QSize(44, 54), QImage::Format_ARGB32);
                shown.setDevicePixelRatio(2.0);
                shown.fill(panel);
                QPainter painter(&shown);
                stateItem.icon().paint(&painter, QRect(0, 0, 22, 27));
                painter.end();
                shown.setDevicePixelRatio(1.0);
                sheetPainter.drawImage(QPoint(column * 48 + 2, row * 58 + 2), shown);
                ++row;
            }
            ++column;
        }
    }
    sheetPainter.end();
    saveSheet(sheet, "tray-icon-2x");
}

TEST(StatusIconTest, TheTrayReusesOneIconPerStyle) {
    QtStatusItem item;
    const StatusIconStyle good = statusIconStyle(HealthState::good, true);
    const StatusIconStyle poor = statusIconStyle(HealthState::poor, true);
    item.setIcon(good);
    const qint64 goodIcon = item.icon().cacheKey();
    item.setIcon(poor);
    const qint64 poorIcon = item.icon().cacheKey();
    EXPECT_NE(poorIcon, goodIcon);
    // The same style again is the icon it had.
    for (int flip = 0; flip < 4; ++flip) {
        item.setIcon(statusIconStyle(HealthState::good, true));
        EXPECT_EQ(item.icon().cacheKey(), goodIcon);
        item.setIcon(poor);
        EXPECT_EQ(item.icon().cacheKey(), poorIcon);
    }
}

TEST_F(AppTest, TheTrayIconFollowsTheHealthStateAndTheEnabledFlagOnly) {
    defaults->setBool("colorfulIcon", true);
    defaults->setBool("monitoringEnabled", false);
    delegate->startUp();
    loop.runUntilIdle();
    FakeStatusItem& item = statusItem();
    EXPECT_EQ(item.toolTip, QStringLiteral("Lumra"));
    EXPECT_EQ(item.accessibilityText, QStringLiteral("Lumra status disconnected"));
    EXPECT_EQ(item.image, composeStatusIcon(statusIconStyle(HealthState::disconnected, true), 2.0));

    // Opening the popover publishes neither: no redraw.
    const int before = item.imageSets;
    menuBar().showPopover();
    menuBar().closePopover();
    loop.runUntilIdle();
    EXPECT_EQ(item.imageSets, before);

    // The health state's emission carries the new state: drawn at once.
    auto& health =
        const_cast<Published<HealthState>&>(delegate->healthAggregationController()->healthState());
    health.set(HealthState::good);
    EXPECT_EQ(item.imageSets, before + 1);
    EXPECT_EQ(item.accessibilityText, QStringLiteral("Lumra status good"));
    health.set(HealthState::poor);
    EXPECT_EQ(item.imageSets, before + 2);
    EXPECT_EQ(item.image, composeStatusIcon(statusIconStyle(HealthState::poor, true), 2.0));
    // Every poll publishes the state again: an unchanged picture is not
    // handed to the tray again.
    for (int poll = 0; poll < 3; ++poll)
        health.set(HealthState::poor);
    EXPECT_EQ(item.imageSets, before + 2);

    // Pausing monitoring publishes the flag and, through the health
    // aggregator, the disconnected state: the pause badge.
    delegate->lifecycleController()->setMonitoringEnabled(true);
    loop.runUntilIdle();
    delegate->lifecycleController()->setMonitoringEnabled(false);
    loop.runUntilIdle();
    EXPECT_EQ(item.accessibilityText, QStringLiteral("Lumra status disconnected"));
    EXPECT_EQ(item.image, composeStatusIcon(statusIconStyle(HealthState::disconnected, true), 2.0));
}

} // namespace
} // namespace lumra::test
