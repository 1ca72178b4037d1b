#include "viewkit/ScreenFit.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lumra {

namespace {

// A span of length placed at start, moved inside [low, high) as far as the
// span allows; a span longer than the range starts at low.
int placedInside(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

ScreenSize limitedSize(ScreenSize size, const WindowDesign& design, const ScreenRect& available) {
    const WindowSizeLimits limits = windowSizeLimits(design, available);
    const ScreenSize limit =
        available.isEmpty() ? ScreenSize{INT_MAX, INT_MAX} : windowSizeLimit(available);
    const ScreenSize maximum = limits.maximum.value_or(limit);
    return {std::clamp(size.width, limits.minimum.width,
                       std::max(limits.minimum.width, std::min(maximum.width, limit.width))),
            std::clamp(size.height, limits.minimum.height,
                       std::max(limits.minimum.height, std::min(maximum.height, limit.height)))};
}

// The icon's row or column on its panel: the item, or a point.
struct Anchor {
    ScreenRect rect;
    int centreX;
    int centreY;
};

Anchor anchorOf(const std::optional<ScreenRect>& item, ScreenPoint point) {
    if (item && !item->isEmpty())
        return {*item, item->x + (item->width - 1) / 2, item->y + (item->height - 1) / 2};
    return {ScreenRect{point.x, point.y, 0, 0}, point.x, point.y};
}

// The popover's span along one axis, beside the anchor [anchorStart,
// anchorEnd) on the side towards the area's far edge.
struct Span {
    int start;
    int length;
};

Span besideAnchor(bool after, int anchorStart, int anchorEnd, int length, int areaStart,
                  int areaEnd) {
    int low = after ? std::max(areaStart, anchorEnd + popoverGapToItem) : areaStart;
    int high = after ? areaEnd : std::min(areaEnd, anchorStart - popoverGapToItem);
    // No room at all on that side (a point at the far edge): the whole area.
    if (high - low < 1) {
        low = areaStart;
        high = areaEnd;
    }
    const int fitted = std::min(length, high - low);
    return {after ? low : high - fitted, fitted};
}

enum class Edge { none, left, right, top, bottom };

// The monitor's edge the icon's panel lies along: where the panel is, when
// known (a panel that reserves no room leaves no trace in the available
// area); else a side where the icon sits at the monitor's left or right
// edge and not in a corner, where it may as well be the end of a top or
// bottom panel. A point counts as at an edge within a panel's usual
// thickness.
Edge iconPanelEdge(const ScreenRect& icon, const ScreenRect& monitor,
                   const std::optional<ScreenRect>& panel) {
    if (panel && !panel->isEmpty()) {
        const int panelCentreX = panel->x + panel->width / 2;
        const int panelCentreY = panel->y + panel->height / 2;
        if (panel->height > panel->width)
            return panelCentreX < monitor.x + monitor.width / 2 ? Edge::left : Edge::right;
        return panelCentreY < monitor.y + monitor.height / 2 ? Edge::top : Edge::bottom;
    }
    constexpr int pointReach = 32;
    const int reachX = icon.width > 0 ? icon.width / 2 : pointReach;
    const int reachY = icon.height > 0 ? icon.height / 2 : pointReach;
    const bool atLeft = icon.x - monitor.x <= reachX;
    const bool atRight = monitor.right() - icon.right() <= reachX;
    const bool atTop = icon.y - monitor.y <= reachY;
    const bool atBottom = monitor.bottom() - icon.bottom() <= reachY;
    if (atLeft != atRight && !atTop && !atBottom)
        return atLeft ? Edge::left : Edge::right;
    return Edge::none;
}

// Centred on centre, its length cut to the area, moved inside it.
Span alongAnchor(int centre, int length, int areaStart, int areaEnd) {
    const int fitted = std::min(length, areaEnd - areaStart);
    return {placedInside(centre - length / 2, fitted, areaStart, areaEnd), fitted};
}

// The monitor's extent in device pixels.
ScreenRect deviceRect(const ScaledMonitor& monitor) {
    const ScreenRect& logical = monitor.logical;
    return {logical.x, logical.y,
            static_cast<int>(std::lround(logical.width * monitor.devicePixelRatio)),
            static_cast<int>(std::lround(logical.height * monitor.devicePixelRatio))};
}

long long overlapArea(const ScreenRect& a, const ScreenRect& b) {
    const long long width = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    const long long height = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

} // namespace

ScreenRect logicalFromDevice(const ScreenRect& rect, const std::vector<ScaledMonitor>& monitors) {
    if (monitors.empty())
        return rect;
    const ScaledMonitor* holding = &monitors.front();
    const ScreenPoint centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
    long long mostOverlap = 0;
    for (const ScaledMonitor& monitor : monitors) {
        const ScreenRect device = deviceRect(monitor);
        if (device.contains(centre)) {
            holding = &monitor;
            break;
        }
        if (const long long overlap = overlapArea(rect, device); overlap > mostOverlap) {
            mostOverlap = overlap;
            holding = &monitor;
        }
    }
    // As Qt scales a rectangle: the corner about the monitor's, the size alone.
    const double ratio = holding->devicePixelRatio > 0 ? holding->devicePixelRatio : 1.0;
    const ScreenPoint origin{holding->logical.x, holding->logical.y};
    const auto scaled = [ratio](int value) {
        return static_cast<int>(std::lround(value / ratio));
    };
    return {origin.x + scaled(rect.x - origin.x), origin.y + scaled(rect.y - origin.y),
            scaled(rect.width), scaled(rect.height)};
}

ScreenSize windowSizeLimit(const ScreenRect& available) {
    return {std::max(1, available.width), std::max(1, available.height - titleBarAllowance)};
}

WindowSizeLimits windowSizeLimits(const WindowDesign& design, const ScreenRect& available) {
    if (available.isEmpty())
        return {design.minimum, design.maximum};
    const ScreenSize limit = windowSizeLimit(available);
    WindowSizeLimits limits{{std::min(design.minimum.width, limit.width),
                             std::min(design.minimum.height, limit.height)},
                            std::nullopt};
    if (design.maximum)
        limits.maximum = ScreenSize{std::min(design.maximum->width, limit.width),
                                    std::min(design.maximum->height, limit.height)};
    return limits;
}

ScreenRect fittedWindowFrame(const ScreenRect& frame, const WindowDesign& design,
                             const ScreenRect& available) {
    const ScreenSize size = limitedSize(frame.size(), design, available);
    if (available.isEmpty())
        return {frame.x, frame.y, size.width, size.height};
    return {placedInside(frame.x, size.width, available.x, available.right()),
            placedInside(frame.y, size.height, available.y + titleBarAllowance, available.bottom()),
            size.width, size.height};
}

ScreenRect centredWindowFrame(const WindowDesign& design, const ScreenRect& available) {
    const ScreenSize size = limitedSize(design.size, design, available);
    // As QRect::moveCenter places it.
    const int centreX = available.x + (available.width - 1) / 2;
    const int centreY = available.y + (available.height - 1) / 2;
    const ScreenRect centred{centreX - (size.width - 1) / 2, centreY - (size.height - 1) / 2,
                             size.width, size.height};
    return fittedWindowFrame(centred, design, available);
}

ScreenRect popoverFrame(const std::optional<ScreenRect>& item, ScreenPoint activationPoint,
                        ScreenSize size, const ScreenRect& available, const ScreenRect& monitor,
                        const std::optional<ScreenRect>& panel) {
    const Anchor anchor = anchorOf(item, activationPoint);
    const ScreenRect& icon = anchor.rect;
    if (available.isEmpty())
        return {anchor.centreX - size.width / 2, icon.bottom() + popoverGapToItem, size.width,
                size.height};
    const ScreenRect& screen = monitor.isEmpty() ? available : monitor;
    const Edge edge = iconPanelEdge(icon, screen, panel);
    const bool leftPanel = icon.right() <= available.x || edge == Edge::left;
    const bool rightPanel = icon.x >= available.right() || edge == Edge::right;
    if (leftPanel || rightPanel) {
        const Span across = besideAnchor(leftPanel, icon.x, icon.right(), size.width, available.x,
                                         available.right());
        const Span along =
            alongAnchor(anchor.centreY, size.height, available.y, available.bottom());
        return {across.start, along.start, across.length, along.length};
    }
    const bool below = anchor.centreY <= available.y + (available.height - 1) / 2;
    const Span across =
        besideAnchor(below, icon.y, icon.bottom(), size.height, available.y, available.bottom());
    const Span along = alongAnchor(anchor.centreX, size.width, available.x, available.right());
    return {along.start, across.start, along.length, across.length};
}

} // namespace lumra
