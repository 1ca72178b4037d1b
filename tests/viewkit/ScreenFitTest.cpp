/*
 * Table-driven checks of the window-placement helpers: where a tray popover opens beside its icon
 * or click point, how application windows are centred, size-limited and pulled back into a
 * screen's available area, and how device-pixel rectangles map to logical ones on the monitor
 * holding them. Each row carries its inputs and the exact rectangle expected. The popover rows are
 * also checked against the invariants below: inside the area, clear of the icon and panel, no
 * taller than designed. The screen and design constants are shared by several tests, so changing
 * one changes the expected rows of each test that uses it.
 */
#include "viewkit/ScreenFit.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace lumra {

// Lets gtest print a ScreenRect as "x,y widthxheight" in failure messages. It is static for
// internal linkage and declared in namespace lumra so lookup finds it for the `<< frame` streams
// below.
static std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace {

// Inclusive on every edge: a frame whose right() equals the area's right() still counts as
// contained, which the rows that align a popover to the screen edge rely on.
bool contains(const ScreenRect& outer, const ScreenRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// Strict comparisons, so two rectangles where one's right() equals the other's x do not count as
// overlapping.
bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The screens: logical pixels, so 1024 x 600 at 150 % is 683 x 400 and a
// 28-pixel panel 19.
const ScreenRect bigTopPanel{0, 28, 1920, 1052};
// 800 x 600 with a 28-pixel top panel: 28 + 572 = 600.
const ScreenRect smallTopPanel{0, 28, 800, 572};
const ScreenRect smallNoStrut{0, 0, 800, 600};
// The same screen with the panel at the bottom, so the area starts at 0 and ends at 572.
const ScreenRect smallBottomPanel{0, 0, 800, 572};
// 1024 x 600 at 150 % is 683 x 400 logical, less the 19-pixel panel: 19 + 381 = 400.
const ScreenRect scaledSmallTopPanel{0, 19, 683, 381};
// 1920 x 1080 at 150 % is 1280 x 720 logical, less the panel: 19 + 701 = 720.
const ScreenRect scaledLaptopTopPanel{0, 19, 1280, 701};
// Taller than the room on every small screen here, so those rows expect the height cut down.
const ScreenSize popover{400, 650};

// The rows imply a 4-pixel gap from the icon: a top-panel icon at y 1 with height 26 ends at 27,
// and the frame starts at 31 and runs to the area's bottom (31 + 569 = 600). A bottom-panel icon
// at y 574 leaves a frame ending at 570. Horizontally the frame is pushed in so its right edge
// meets the area's: 400 + 400 = 800, 1520 + 400 = 1920.
TEST(ScreenFit, ThePopoverSitsBesideItsPanelCutToTheRoomLeft) {
    struct Row {
        const char* what;
        std::optional<ScreenRect> item;
        ScreenPoint point;
        ScreenRect available;
        ScreenRect expected;
    };
    const std::vector<Row> rows{
        {"big screen, top panel: the designed size under the icon",
         ScreenRect{1890, 2, 22, 24},
         {},
         bigTopPanel,
         {1520, 30, 400, 650}},
        {"big screen, bottom panel: above the icon",
         ScreenRect{1890, 1056, 22, 24},
         {},
         {0, 0, 1920, 1052},
         {1520, 402, 400, 650}},
        {"800 x 600, top panel: cut to the room below it",
         ScreenRect{777, 1, 22, 26},
         {},
         smallTopPanel,
         {400, 31, 400, 569}},
        {"800 x 600, a top panel that reserves no room: still below the icon",
         ScreenRect{777, 1, 22, 26},
         {},
         smallNoStrut,
         {400, 31, 400, 569}},
        {"800 x 600, bottom panel: cut to the room above it",
         ScreenRect{777, 574, 22, 24},
         {},
         smallBottomPanel,
         {400, 0, 400, 570}},
        {"800 x 600, a bottom panel that reserves no room: still above the icon",
         ScreenRect{777, 574, 22, 24},
         {},
         smallNoStrut,
         {400, 0, 400, 570}},
        {"1024 x 600 at 150 %",
         ScreenRect{664, 1, 15, 17},
         {},
         scaledSmallTopPanel,
         {283, 22, 400, 378}},
        {"1920 x 1080 at 150 %: the designed size fits",
         ScreenRect{1250, 1, 15, 17},
         {},
         scaledLaptopTopPanel,
         {880, 22, 400, 650}},
        {"no icon place, a click on a top panel",
         std::nullopt,
         {600, 10},
         {0, 24, 640, 456},
         {240, 24, 400, 456}},
        {"no icon place, a click on a bottom panel",
         std::nullopt,
         {300, 590},
         smallBottomPanel,
         {100, 0, 400, 572}},
        {"an empty icon place counts as none",
         ScreenRect{0, 0, 0, 0},
         {300, 590},
         smallBottomPanel,
         {100, 0, 400, 572}},
        {"left panel: right of it",
         ScreenRect{12, 300, 24, 24},
         {},
         {48, 0, 1232, 720},
         {48, 0, 400, 650}},
        {"right panel: left of it",
         ScreenRect{1244, 700, 24, 24},
         {},
         {0, 0, 1232, 720},
         {832, 70, 400, 650}},
        {"a screen narrower than the popover",
         ScreenRect{330, 0, 22, 22},
         {},
         {0, 0, 360, 640},
         {0, 26, 360, 614}},
        {"no area known: the designed size under the icon",
         ScreenRect{700, 0, 22, 22},
         {},
         ScreenRect{},
         {510, 26, 400, 650}},
    };
    // Containment cannot be checked against an empty area, as in the last row. The overlap check
    // is skipped where the row gives no icon or an empty one, and the frame is placed from the
    // click point instead.
    for (const Row& row : rows) {
        const ScreenRect frame = popoverFrame(row.item, row.point, popover, row.available);
        EXPECT_EQ(frame, row.expected) << row.what;
        // An empty available area still yields a frame, the designed 400 x 650, so only the exact
        // comparison applies to it.
        if (row.available.isEmpty())
            continue;
        EXPECT_TRUE(contains(row.available, frame)) << row.what << ": " << frame;
        if (row.item && !row.item->isEmpty()) {
            EXPECT_FALSE(overlap(frame, *row.item)) << row.what << ": " << frame;
        }
        EXPECT_LE(frame.height, popover.height) << row.what;
    }
}

// A panel that reserves no room leaves the available area whole, and on two
// monitors Qt reports each monitor's whole area as available: the side
// comes from the panel where the tray's window tells it, else from where
// the icon sits on its monitor. In a corner only the panel tells a side
// panel's first icon from a top panel's last.
TEST(ScreenFit, ThePopoverTakesItsSideFromThePanelOrWhereTheIconSitsOnItsMonitor) {
    // Adds the monitor the icon is on and the panel's rectangle, which is optional. With no panel,
    // the side is chosen from where the icon sits on the monitor.
    struct Row {
        const char* what;
        std::optional<ScreenRect> item;
        ScreenPoint point;
        std::optional<ScreenRect> panel;
        ScreenRect monitor;
        ScreenRect available;
        ScreenRect expected;
    };
    // One monitor whose available area is its whole area, as with a panel that reserves no room.
    const ScreenRect single{0, 0, 1024, 900};
    // A second monitor starting at x 800: its right-panel row expects a frame ending at 1169 + 400
    // = 1569, left of the panel at 1572, and cut to the monitor's 600 height.
    const ScreenRect second{800, 0, 800, 600};
    const std::vector<Row> rows{
        {"left panel reserving no room, icon in its top corner: right of it",
         ScreenRect{1, 1, 26, 22},
         {},
         ScreenRect{0, 0, 28, 900},
         single,
         single,
         {31, 0, 400, 650}},
        {"second monitor, right panel (the monitor's whole area available): left of it",
         ScreenRect{1573, 1, 26, 22},
         {},
         ScreenRect{1572, 0, 28, 120},
         second,
         second,
         {1169, 0, 400, 600}},
        {"top panel, its last icon in the top-right corner: below it",
         ScreenRect{1001, 1, 22, 26},
         {},
         ScreenRect{904, 0, 120, 28},
         single,
         single,
         {624, 31, 400, 650}},
        {"top panel at 150 %, an icon whose width the tray reports in device pixels: below it",
         ScreenRect{660, 1, 22, 17},
         {},
         ScreenRect{603, 0, 80, 19},
         {0, 0, 683, 400},
         {0, 0, 682, 399},
         {282, 22, 400, 377}},
        {"bottom panel, its first icon in the bottom-left corner: above it",
         ScreenRect{1, 874, 22, 26},
         {},
         ScreenRect{0, 872, 1024, 28},
         single,
         single,
         {0, 220, 400, 650}},
        {"no panel known, an icon halfway down the left edge: right of it",
         ScreenRect{1, 450, 26, 22},
         {},
         std::nullopt,
         single,
         single,
         {31, 135, 400, 650}},
        {"no panel known, an icon in the top-right corner: below it",
         ScreenRect{1001, 1, 22, 26},
         {},
         std::nullopt,
         single,
         single,
         {624, 31, 400, 650}},
        {"no panel known, an icon on the second monitor's top edge: below it, on that monitor",
         ScreenRect{1300, 1, 22, 26},
         {},
         std::nullopt,
         second,
         second,
         {1110, 31, 400, 569}},
        {"no icon place, a click in a corner: below it",
         std::nullopt,
         {10, 10},
         std::nullopt,
         single,
         single,
         {0, 14, 400, 650}},
    };
    // Every row has a non-empty area, so containment is checked for all of them; the frame must
    // also stay clear of the panel where one is given.
    for (const Row& row : rows) {
        const ScreenRect frame =
            popoverFrame(row.item, row.point, popover, row.available, row.monitor, row.panel);
        EXPECT_EQ(frame, row.expected) << row.what;
        EXPECT_TRUE(contains(row.available, frame)) << row.what << ": " << frame;
        if (row.item) {
            EXPECT_FALSE(overlap(frame, *row.item)) << row.what << ": " << frame;
        }
        if (row.panel) {
            EXPECT_FALSE(overlap(frame, *row.panel)) << row.what << ": " << frame;
        }
    }
}

// The rows show the second member becoming the minimum size limit, and the third, when present,
// the maximum. The radar design has all three equal.
const WindowDesign speedTest{{980, 680}, {860, 580}, std::nullopt};
const WindowDesign radar{{1080, 680}, {1080, 680}, ScreenSize{1080, 680}};
const WindowDesign settings{{760, 460}, {720, 440}, std::nullopt};

// Centring on the big screen: (1920 - 980) / 2 = 470 and 28 + (1052 - 680) / 2 = 214. Where the
// design does not fit, 32 pixels are left above the area for the title bar: 28 + 32 = 60 and 572 -
// 32 = 540. The minimum and a fixed maximum shrink to that same size.
TEST(ScreenFit, WindowsKeepTheirDesignWhereItFitsAndShrinkToTheScreenWhereNot) {
    struct Row {
        const char* what;
        const WindowDesign& design;
        ScreenRect available;
        ScreenRect centred;
        WindowSizeLimits limits;
    };
    const std::vector<Row> rows{
        {"big screen: as designed",
         speedTest,
         bigTopPanel,
         {470, 214, 980, 680},
         {{860, 580}, std::nullopt}},
        {"big screen, fixed",
         radar,
         bigTopPanel,
         {420, 214, 1080, 680},
         {{1080, 680}, ScreenSize{1080, 680}}},
        {"800 x 600: the area below the title bar",
         speedTest,
         smallTopPanel,
         {0, 60, 800, 540},
         {{800, 540}, std::nullopt}},
        {"800 x 600, fixed: as large as the area",
         radar,
         smallTopPanel,
         {0, 60, 800, 540},
         {{800, 540}, ScreenSize{800, 540}}},
        {"800 x 600: a small window fits",
         settings,
         smallTopPanel,
         {20, 84, 760, 460},
         {{720, 440}, std::nullopt}},
        {"1024 x 600 at 150 %",
         speedTest,
         scaledSmallTopPanel,
         {0, 51, 683, 349},
         {{683, 349}, std::nullopt}},
        {"1024 x 600 at 150 %, settings",
         settings,
         scaledSmallTopPanel,
         {0, 51, 683, 349},
         {{683, 349}, std::nullopt}},
        {"1920 x 1080 at 150 %: the title bar fits too",
         speedTest,
         scaledLaptopTopPanel,
         {150, 51, 980, 669},
         {{860, 580}, std::nullopt}},
        {"1920 x 1080 at 150 %, fixed",
         radar,
         scaledLaptopTopPanel,
         {100, 51, 1080, 669},
         {{1080, 669}, ScreenSize{1080, 669}}},
        {"1920 x 1080 at 150 %, settings",
         settings,
         scaledLaptopTopPanel,
         {260, 140, 760, 460},
         {{720, 440}, std::nullopt}},
        {"tiny screen", settings, {0, 0, 320, 240}, {0, 32, 320, 208}, {{320, 208}, std::nullopt}},
    };
    // Both limits are compared separately, so a failing row names whether the minimum or the
    // maximum differs.
    for (const Row& row : rows) {
        EXPECT_EQ(centredWindowFrame(row.design, row.available), row.centred) << row.what;
        const WindowSizeLimits limits = windowSizeLimits(row.design, row.available);
        EXPECT_EQ(limits.minimum, row.limits.minimum) << row.what;
        EXPECT_EQ(limits.maximum, row.limits.maximum) << row.what;
    }
}

// Pulling in: a frame off the right ends at 1920 (1020 + 900), and one off the bottom of the small
// screen ends at 600 (140 + 460). A title bar above the top comes down to the area's top plus 32,
// and an oversized frame becomes the area less those 32 pixels.
TEST(ScreenFit, AFrameIsShrunkAndMovedIntoTheAreaWithItsTitleBarOnIt) {
    struct Row {
        const char* what;
        const WindowDesign& design;
        ScreenRect frame;
        ScreenRect available;
        ScreenRect expected;
    };
    // A screen with no panel, so its top is 0 and pulled-down frames land at y 32.
    const ScreenRect laptop{0, 0, 1920, 1080};
    const std::vector<Row> rows{
        {"inside: as it was", speedTest, {100, 200, 900, 600}, laptop, {100, 200, 900, 600}},
        {"larger than the screen: the largest it takes",
         speedTest,
         {0, 0, 32767, 32767},
         laptop,
         {0, 32, 1920, 1048}},
        {"below the minimum: the minimum",
         speedTest,
         {10, 40, 100, 100},
         laptop,
         {10, 40, 860, 580}},
        {"title bar above the top: pulled down",
         speedTest,
         {50, -500, 900, 600},
         laptop,
         {50, 32, 900, 600}},
        {"off the right: moved in",
         speedTest,
         {1800, 300, 900, 600},
         laptop,
         {1020, 300, 900, 600}},
        {"the minimum yields to a small screen",
         speedTest,
         {-30, 50, 860, 580},
         smallTopPanel,
         {0, 60, 800, 540}},
        {"off the bottom of a small screen: moved up",
         settings,
         {20, 400, 760, 460},
         smallTopPanel,
         {20, 140, 760, 460}},
        {"fixed, wider than the screen: as large as the area",
         radar,
         {0, 0, 1080, 680},
         {0, 0, 1024, 768},
         {0, 32, 1024, 680}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(fittedWindowFrame(row.frame, row.design, row.available), row.expected)
            << row.what;
}

// Two monitors as RandR splits one X screen: A 3840 x 2160 at 0,0 and B
// 1920 x 1080 at 3840,0, both at 200 %. Qt keeps B's corner at 3840.
const std::vector<ScaledMonitor> twiceOnTwo{{{0, 0, 1920, 1080}, 2.0}, {{3840, 0, 960, 540}, 2.0}};

// The rows imply that logical x is the monitor's logical corner plus the device offset from that
// corner divided by the scale. For B: 3840 + (5732 - 3840) / 2 = 4786. At 150 %: 1920 + (3812 -
// 1920) / 1.5 ≈ 3181 and 28 / 1.5 ≈ 19, so fractions are rounded. A rectangle on no monitor takes
// the first monitor's scale of 1.0 and comes out unchanged; with no monitors it is returned as
// given.
TEST(ScreenFit, DevicePixelsBecomeLogicalOnTheMonitorHoldingThem) {
    struct Row {
        const char* what;
        std::vector<ScaledMonitor> monitors;
        ScreenRect device;
        ScreenRect logical;
    };
    const std::vector<Row> rows{
        {"side panel at B's right edge", twiceOnTwo, {5732, 0, 28, 200}, {4786, 0, 14, 100}},
        {"top panel on B", twiceOnTwo, {3840, 0, 1920, 56}, {3840, 0, 960, 28}},
        {"side panel at A's right edge", twiceOnTwo, {3812, 0, 28, 200}, {1906, 0, 14, 100}},
        {"bottom panel on a 200 % monitor below one at 150 %",
         {{{0, 0, 1280, 800}, 1.5}, {{0, 1200, 960, 540}, 2.0}},
         {0, 2252, 1920, 28},
         {0, 1726, 960, 14}},
        {"side panel on a 150 % monitor right of one at 100 %",
         {{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 1280, 720}, 1.5}},
         {3812, 0, 28, 1080},
         {3181, 0, 19, 720}},
        {"centre between two monitors: the one it overlaps most",
         {{{0, 0, 1000, 1000}, 1.0}, {{2000, 0, 500, 500}, 2.0}},
         {1200, 0, 1000, 100},
         {1600, 0, 500, 50}},
        {"on no monitor: the first",
         {{{0, 0, 1000, 1000}, 1.0}, {{2000, 0, 500, 500}, 2.0}},
         {1200, 1200, 100, 100},
         {1200, 1200, 100, 100}},
        {"no monitors", {}, {5732, 0, 28, 200}, {5732, 0, 28, 200}},
    };
    // Each row stands alone; the monitor list is copied into the row.
    for (const Row& row : rows)
        EXPECT_EQ(logicalFromDevice(row.device, row.monitors), row.logical) << row.what;
}

TEST(ScreenFit, APanelAtTheRightOfASecondMonitorAt200PercentHasThePopoverBesideIt) {
    // B's logical rectangle serves as both the monitor and the available area.
    const ScreenRect monitor = twiceOnTwo[1].logical;
    // By the first row of the previous test this is {4786, 0, 14, 100}.
    const ScreenRect panel = logicalFromDevice({5732, 0, 28, 200}, twiceOnTwo);
    // The icon as Qt gives it, in logical pixels: in the panel's column.
    const ScreenRect item{4788, 2, 11, 13};
    // No click point is given, since the icon rectangle is known.
    const ScreenRect frame = popoverFrame(item, {}, popover, monitor, monitor, panel);
    // The popover opens left of the panel, never over it.
    EXPECT_LE(frame.right(), panel.x) << frame;
    // And near it: no more than 8 pixels from the panel's left edge.
    EXPECT_GE(frame.right(), panel.x - 8) << frame;
    EXPECT_TRUE(contains(monitor, frame)) << frame;
}

} // namespace
} // namespace lumra
