#include "app/StatusIconStyle.h"

#include <algorithm>
#include <cmath>

namespace lumra {

StatusIconStyle statusIconStyle(HealthState state, bool isColorfulIconEnabled) {
    StatusIconStyle style;
    StatusColor tint = StatusColor::halfGray;
    switch (state) {
    case HealthState::good:
        style.badgeSymbolName = "checkmark.circle.fill";
        tint = StatusColor::green;
        break;
    case HealthState::warning:
        style.badgeSymbolName = "exclamationmark.circle.fill";
        tint = StatusColor::orange;
        break;
    case HealthState::poor:
        style.badgeSymbolName = "xmark.circle.fill";
        tint = StatusColor::red;
        break;
    case HealthState::disconnected:
        style.badgeSymbolName = "pause.circle.fill";
        tint = StatusColor::halfGray;
        break;
    }
    if (isColorfulIconEnabled)
        style.tint = tint;
    return style;
}

namespace {

int whole(double value) {
    return static_cast<int>(std::lround(value));
}

// The glyph's strokes for arcs `pitch` pixels apart.
void layStrokes(StatusIconPixels& pixels, int pitch) {
    pixels.arcPitch = pitch;
    if (pitch == 3) {
        // No room for halftone: one light pixel, two dark between arcs.
        pixels.coreWidth = 1;
        pixels.halftoneWidth = 0;
        pixels.outlineWidth = 1;
    } else {
        // About a quarter of the pitch light, a quarter dark between the
        // arcs and the half between them halftone.
        const int quarter = pitch / 4;
        const int bands = pitch - 2 * quarter;
        pixels.coreWidth = quarter + bands % 2;
        pixels.halftoneWidth = bands / 2;
        pixels.outlineWidth = std::max(1, whole(quarter / 2.0));
    }
    pixels.strokeWidth = pixels.coreWidth + 2 * pixels.halftoneWidth;
}

} // namespace

StatusIconPixels statusIconPixels(int canvas) {
    using G = StatusIconGeometry;
    // Design points to device pixels.
    const double scale = canvas / G::designExtent;
    StatusIconPixels pixels;
    pixels.canvas = canvas;
    // The stroke's edges at the top of each arc, the dot's top and bottom
    // and its sides fall on pixel boundaries: the glyph's centre sits on a
    // pixel's centre when the stroke is an odd number of pixels wide, else
    // on a corner, and the dot is odd or even as the stroke is. It sits
    // where the design has it, moved in where the rounded arcs would
    // reach more than half a pixel past the canvas; closer arcs where they
    // cannot fit at all.
    // Across, the outer arc's ends lie this many pitches from the centre.
    const double reach = std::sin(G::arcHalfSpanDegrees * M_PI / 180.0) * 3;
    for (int pitch = std::max(3, whole(G::arcPitch * scale));; --pitch) {
        layStrokes(pixels, pitch);
        const double half = pixels.strokeWidth / 2.0;
        const double width = reach * pitch + half + pixels.outlineWidth - 0.5;
        const double least = std::ceil(width - half) + half;
        const double most = std::floor(canvas - width - half) + half;
        if (least > most && pitch > 3)
            continue;
        pixels.glyphX = whole(G::glyphX * scale - half) + half;
        if (least <= most)
            pixels.glyphX = std::clamp(pixels.glyphX, least, most);
        pixels.glyphY = whole(G::glyphY * scale - half) + half;
        break;
    }
    const int bands = 2 * (pixels.halftoneWidth + pixels.outlineWidth);
    pixels.dotCoreDiameter =
        std::max(pixels.coreWidth, whole(G::dotOutlineDiameter * scale) - bands);
    if ((pixels.dotCoreDiameter - pixels.coreWidth) % 2 != 0)
        ++pixels.dotCoreDiameter;
    pixels.discDiameter = std::max(1, whole(2 * G::badgeDiscRadius * scale));
    pixels.ringWidth = std::max(1, whole(G::outlineWidth * scale));
    return pixels;
}

std::string statusAccessibilityText(HealthState state) {
    return "Lumra status " + std::string(rawValue(state));
}

} // namespace lumra
