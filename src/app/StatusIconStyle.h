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
// bottom-left corner (y up); drawn at any size, scaled as a whole. The
// badge is 0.56 of the canvas in its lower-right corner, its dark ring
// touching the right and bottom edges: wholly inside the canvas, which the
// tray does not draw past.
struct StatusIconGeometry {
    static constexpr double canvasSide = 18.0;
    static constexpr double badgeSide = 10.08;
    // The badge symbols' disc: radius 9.5 of their 20-point view box.
    static constexpr double badgeDiscRadius = badgeSide * 9.5 / 20.0;
    // A dark ring this wide around the disc, showing through the symbol's
    // glyph too: the light badge reads on dark panels, the ring on light
    // ones, and the glyph on the badge on both.
    static constexpr double outlineWidth = 1.2;
    static constexpr double ringRadius = badgeDiscRadius + outlineWidth;
    static constexpr double badgeX = canvasSide - ringRadius - badgeSide / 2;
    static constexpr double badgeY = ringRadius - badgeSide / 2;
    // The badge's top edge measured from the top (y down), as a painter
    // with the origin at the top-left corner draws it.
    static constexpr double badgeTopFromTop = canvasSide - badgeY - badgeSide;
};

} // namespace lumra
