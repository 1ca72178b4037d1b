// What the status icon shows for a health state: the badge symbol and, with
// the colourful setting on, its tint (without it the badge takes the label
// colour); "wifi" is the base image of last resort. No Qt: the geometry and
// the table are tested on their own.
#pragma once

#include "model/HealthState.h"
#include "viewkit/StatusColor.h"

#include <optional>
#include <string>

namespace lumra {

struct StatusIconStyle {
    std::string badgeSymbolName;
    std::optional<StatusColor> tint;
    std::string baseSymbolName = "wifi";

    bool operator==(const StatusIconStyle&) const = default;
};

StatusIconStyle statusIconStyle(HealthState state, bool isColorfulIconEnabled);

// "Lumra status " and the state's text value.
std::string statusAccessibilityText(HealthState state);

// The icon's design, in points of an 18-point canvas, measured from the
// bottom-left corner (y up): the badge is 0.56 of the canvas and reaches 0.8
// past the right and bottom edges, its dark ring further. The tray draws
// nothing past the canvas, so the whole design is fitted by fitScale: the
// ring touches the right and bottom edges, wholly inside.
struct StatusIconGeometry {
    static constexpr double canvasSide = 18.0;
    static constexpr double badgeX = 8.72;
    static constexpr double badgeY = -0.8;
    static constexpr double badgeSide = 10.08;
    // The badge's top edge measured from the top (y down), as a painter
    // with the origin at the top-left corner draws it.
    static constexpr double badgeTopFromTop = canvasSide - badgeY - badgeSide;
    // The badge symbols' disc: radius 9.5 of their 20-point view box.
    static constexpr double badgeDiscRadius = badgeSide * 9.5 / 20.0;
    // A dark ring this wide around the disc, showing through the symbol's
    // glyph too: the light badge reads on dark panels, the ring on light
    // ones, and the glyph on the badge on both.
    static constexpr double outlineWidth = 1.2;
    static constexpr double ringRadius = badgeDiscRadius + outlineWidth;
    // How far the ring reaches right and down from the top-left corner.
    static constexpr double designExtent = badgeX + badgeSide / 2 + ringRadius;
    static constexpr double fitScale = canvasSide / designExtent;
    // The brand's Wi-Fi glyph (y down), the shape of the MenuBarBrandIcon
    // artwork (a test holds the two together): arcs of radii arcPitch, 2
    // and 3 arcPitch about (glyphX, glyphY), arcHalfSpanDegrees either side
    // of straight up, and a dot dotOutlineDiameter across with its
    // outline. The strokes' widths are the pixel grid's, StatusIconPixels.
    static constexpr double glyphX = 9.0;
    static constexpr double glyphY = 14.0;
    static constexpr double arcPitch = 3.5;
    static constexpr double arcHalfSpanDegrees = 44.0;
    static constexpr double dotOutlineDiameter = 4.6;
};

// The design drawn on a square of `canvas` device pixels: fitted as above,
// then every stroke, band, ring and bar a whole number of pixels with its
// straight edges on pixel boundaries, instead of the design scaled by a
// fraction that puts edges between pixels and blurs them. Each stroke of
// the glyph is a light core between halftone bands in a dark outline: the
// core reads on dark panels, the outline on light ones and the halftone,
// about as much of the stroke as the other two, on both.
struct StatusIconPixels {
    int canvas = 0;
    // The glyph: arcs of radii arcPitch, 2 arcPitch and 3 arcPitch about
    // (glyphX, glyphY) and a dot there. A stroke is coreWidth light pixels
    // with halftoneWidth on either side (strokeWidth in all), in
    // outlineWidth dark; neighbouring arcs share the dark between them.
    double glyphX = 0;
    double glyphY = 0;
    int arcPitch = 0;
    int coreWidth = 0;
    int halftoneWidth = 0;
    int outlineWidth = 0;
    int strokeWidth = 0;
    // The dot's light core; its bands and outline as the arcs'.
    int dotCoreDiameter = 0;
    // The badge: a disc in a dark ring, the ring's square ending at the
    // canvas's right and bottom edges.
    int ringWidth = 0;
    int discDiameter = 0;
    int ringDiameter() const { return discDiameter + 2 * ringWidth; }
    double badgeCentre() const { return canvas - ringDiameter() / 2.0; }
};

StatusIconPixels statusIconPixels(int canvas);

} // namespace lumra
