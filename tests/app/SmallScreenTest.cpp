// The popover and every window on an 800 x 600 screen (the offscreen
// platform configured so): each is limited to the screen, the popover keeps
// clear of the panel holding its icon, the content scrolls with a visible
// bar, and every control comes wholly into view when Tab reaches it and at
// some scroll position. Writes the small-screen PNGs.
#include "app/ToolWindow.h"
#include "panel/viewmodel/PanelRoute.h"
#include "panel/widgets/ContentView.h"
#include "tests/app/AppTestFixture.h"
#include "tests/app/WindowChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

namespace lumra::test {
namespace {

// Where trayer puts its icon on a top panel 28 pixels high, and on a bottom one.
const QRect topPanelItem(777, 1, 22, 26);
const QRect bottomPanelItem(777, 573, 22, 26);
// 1024 x 600 at 150 %, in logical pixels, beside the first screen.
const QRect scaledScreen(800, 0, 683, 400);

// Each test starts with the delegate started up and its event loop run until idle, so the status
// item, menu bar and popover exist before a test sets the icon's geometry.
class SmallScreenTest : public AppTest {
protected:
    SmallScreenTest() {
        delegate->startUp();
        loop.runUntilIdle();
    }

    // The primary screen's available area; with the offscreen configuration this is 800 x 600,
    // which the first test checks and the other tests' expected rectangles depend on.
    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Takes the first scroll area under the popover's content view; the tests dereference the
    // result without a null check.
    QScrollArea* popoverScroll() { return menuBar().contentView()->findChild<QScrollArea*>(); }
};

// Guards the setup: if the offscreen platform is not given the small configuration, the geometry
// expectations below would fail for that reason alone.
TEST_F(SmallScreenTest, TheOffscreenScreensAreSmall) {
    ASSERT_EQ(screen(), QRect(0, 0, 800, 600)) << "run with tests/app/offscreen/small.json";
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    ASSERT_EQ(QGuiApplication::screens()[1]->availableGeometry(), scaledScreen);
}

TEST_F(SmallScreenTest, ThePopoverFitsBelowATopPanelAndShowsEveryControl) {
    statusItem().itemGeometry = topPanelItem;
    menuBar().showPopover();
    processQueuedEvents();
    PopoverWindow& popover = menuBar().popover();
    const QRect frame = popover.geometry();
    // The icon ends at x 799, so the 400-wide popover sits flush right at x 400; it starts at y 31
    // under the top panel, and its height runs to the screen edge: 600 - 31 = 569.
    EXPECT_EQ(frame, QRect(400, 31, 400, 569)) << "below the panel, down to the screen's edge";
    // The content is 650 high, more than the 569 available, so the scroll area has to scroll here.
    EXPECT_EQ(popover.contentHeight(), 650);
    QScrollArea* scroll = popoverScroll();
    // The bar shows exactly when the content is taller than the viewport: it is neither shown
    // needlessly nor hidden while content is cut off.
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(),
              scroll->widget()->height() > scroll->viewport()->height());
    saveScreen(&popover, QStringLiteral("small-screen-popover"));
    expectScrollingShowsEveryControl(scroll);
    expectTabReachesEveryControlInView(&popover);
}

TEST_F(SmallScreenTest, OnAScaledScreenThePopoverScrollsToEveryControl) {
    // 1024 x 600 at 150 %: the trayer icon in logical pixels.
    statusItem().itemGeometry = QRect(scaledScreen.x() + 664, 1, 15, 17);
    menuBar().showPopover();
    processQueuedEvents();
    PopoverWindow& popover = menuBar().popover();
    // The scaled screen spans x 800 to 1483 and y 0 to 400; right-aligned, the popover starts at
    // 1483 - 400 = 1083, and below y 22 its height is cut to 400 - 22 = 378.
    EXPECT_EQ(popover.geometry(), QRect(scaledScreen.x() + 283, 22, 400, 378));
    QScrollArea* scroll = popoverScroll();
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    saveScreen(&popover, QStringLiteral("small-screen-popover-scaled"));
    expectScrollingShowsEveryControl(scroll);
    expectTabReachesEveryControlInView(&popover);
    // Tab left it at the last control: Quit, in view.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    saveScreen(&popover, QStringLiteral("small-screen-popover-scaled-end"));
}

// With the icon on the second screen, every window without a frame of its
// own, or with one on a screen that is gone, opens centred on that screen.
TEST_F(SmallScreenTest, WindowsOpenOnTheScreenHoldingTheIcon) {
    // x 3000 lies beyond both screens (they end at 1483), so the Channel Scan window must discard
    // this stored frame.
    defaults->setString("lumra.channelScan.windowFrame", "3000 100 700 500");
    statusItem().itemGeometry = QRect(scaledScreen.x() + 664, 1, 15, 17);
    struct Row {
        const char* what;
        std::function<QWidget*()> open;
    };
    // Each row opens its window and returns it; the rows run in order, and earlier windows stay
    // open while later ones are checked.
    const std::vector<Row> rows{
        {"Wi-Fi Radar",
         [this] {
             menuBar().openWiFiRadarWindow();
             return menuBar().wiFiRadarWindow();
         }},
        {"Speed Test",
         [this] {
             menuBar().openSpeedTestWindow();
             return menuBar().speedTestWindow();
         }},
        {"Channel Scan, its stored frame on no screen",
         [this] {
             menuBar().openChannelScanWindow();
             return menuBar().channelScanWindow();
         }},
        {"Diagnostics Export",
         [this] {
             menuBar().openDiagnosticsExportWindow();
             return menuBar().diagnosticsExportWindow();
         }},
        {"Settings",
         [this] {
             delegate->openSettings();
             return delegate->settingsWindow();
         }},
    };
    for (const Row& row : rows) {
        const QRect frame = row.open()->geometry();
        EXPECT_TRUE(scaledScreen.contains(frame))
            << row.what << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height();
        // A tolerance of one pixel allows for rounding when centring on the odd 683-pixel width.
        EXPECT_LE(std::abs(frame.center().x() - scaledScreen.center().x()), 1) << row.what;
    }
}

TEST_F(SmallScreenTest, ThePopoverStaysAboveABottomPanelWhenItsPageChanges) {
    statusItem().itemGeometry = bottomPanelItem;
    menuBar().showPopover();
    PopoverWindow& popover = menuBar().popover();
    // On a bottom panel the popover ends at y 569, above the icon's top at 573, and takes the full
    // height above that.
    EXPECT_EQ(popover.geometry(), QRect(400, 0, 400, 569));
    menuBar().contentView()->showPanel(PanelRoute::connectionMonitor);
    // A 430-high page keeps the bottom edge at 569, so the top moves down to 569 - 430 = 139.
    EXPECT_EQ(popover.geometry(), QRect(400, 139, 400, 430)) << "a shorter page stays on the panel";
    menuBar().contentView()->showPanel(PanelRoute::dashboard);
    EXPECT_EQ(popover.geometry(), QRect(400, 0, 400, 569));
}

// The window lies on area with its title bar, its view keeps its design and
// scrolls, with a bar wherever it is cut, to every control.
void expectFittedAndScrolling(QWidget* window, const WindowCase& row, const QRect& area) {
    const QRect frame = window->geometry();
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // The top must leave titleBarAllowance below the area's top so the title bar stays on the
    // screen.
    EXPECT_GE(frame.top(), area.top() + titleBarAllowance) << "no room for the title bar";
    // Only ScreenFittedWindow exposes the view and scroll area; the ASSERT returns from this
    // helper only, and the calling test continues.
    auto* host = dynamic_cast<ScreenFittedWindow*>(window);
    ASSERT_NE(host, nullptr);
    QWidget* view = host->view();
    // The view keeps at least its designed minimum size; the scroll area clips it rather than the
    // view shrinking.
    EXPECT_GE(view->width(), row.minimum.width());
    EXPECT_GE(view->height(), row.minimum.height());
    QScrollArea* scroll = host->scrollArea();
    EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(),
              view->width() > scroll->viewport()->width());
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(),
              view->height() > scroll->viewport()->height());
    expectTabReachesEveryControlInView(window);
    expectScrollingShowsEveryControl(scroll);
}

TEST_F(SmallScreenTest, EveryWindowFitsTheScreenAndScrollsToEveryControl) {
    for (const WindowCase& row : windowCases()) {
        SCOPED_TRACE(row.title);
        // Windows are opened one at a time and closed at the end of each pass, so no window from
        // an earlier case affects the next.
        QWidget* window = row.open(*delegate, menuBar());
        ASSERT_NE(window, nullptr);
        processQueuedEvents();
        saveScreen(window, QStringLiteral("small-screen-") + QString::fromLatin1(row.screenName));
        expectFittedAndScrolling(window, row, screen());
        window->close();
    }
}

TEST_F(SmallScreenTest, OnTheScaledScreenEveryWindowScrollsToEveryControl) {
    for (const WindowCase& row : windowCases()) {
        SCOPED_TRACE(row.title);
        QWidget* window = row.open(*delegate, menuBar());
        ASSERT_NE(window, nullptr);
        // Moving the window onto the scaled screen makes it refit to that screen before the checks
        // against scaledScreen.
        window->move(scaledScreen.topLeft() + QPoint(10, 40));
        processQueuedEvents();
        expectFittedAndScrolling(window, row, scaledScreen);
        window->close();
    }
}

TEST_F(SmallScreenTest, TheFocusedControlStaysInViewWhenTheWindowShrinks) {
    menuBar().openSpeedTestWindow();
    ToolWindow* window = menuBar().speedTestWindow();
    // The window is made active so that setting focus on the button takes effect.
    QApplication::setActiveWindow(window);
    // The empty state's button, in the middle of the page.
    QAbstractButton* button = nullptr;
    // The loop keeps the last visible button whose text is "Run Test".
    for (auto* candidate : window->findChildren<QAbstractButton*>()) {
        if (candidate->isVisibleTo(window) && candidate->text() == QStringLiteral("Run Test"))
            button = candidate;
    }
    ASSERT_NE(button, nullptr);
    button->setFocus(Qt::TabFocusReason);
    processQueuedEvents();
    ASSERT_TRUE(inView(button));
    window->move(scaledScreen.topLeft() + QPoint(10, 40));
    processQueuedEvents();
    // After the move the window is refitted: 400 - 32 = 368 high, so the button has to be scrolled
    // to stay in view.
    ASSERT_EQ(window->height(), 368);
    EXPECT_TRUE(inView(button)) << "the focused button left the view";
}

TEST_F(SmallScreenTest, OnALargerScreenAWindowTakesItsDesignedLimitsAgain) {
    menuBar().openSpeedTestWindow();
    ToolWindow* window = menuBar().speedTestWindow();
    // On the 800 x 600 screen the window takes the full width and the height below y 32: 600 - 32
    // = 568.
    EXPECT_EQ(window->geometry(), QRect(0, 32, 800, 568));
    // A large area gives back the designed minimum of 860 x 580; fitting back to the small screen
    // must lift the size limits again and bring the window onto the screen.
    window->fitInto(QRect(0, 0, 1920, 1080));
    EXPECT_EQ(window->minimumSize(), QSize(860, 580));
    EXPECT_GE(window->width(), 860);
    window->fitInto(screen());
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(screen().contains(window->geometry()));
}

TEST_F(SmallScreenTest, AWindowMovedOntoASmallerScreenIsLimitedToIt) {
    delegate->openSettings();
    auto* window = dynamic_cast<ScreenFittedWindow*>(delegate->settingsWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(760, 460));
    window->move(scaledScreen.x() + 10, 40);
    processQueuedEvents();
    // From 760 x 460, the move cuts the width to the screen's 683 and the height to 400 - 32 =
    // 368; the view keeps its design, so both scroll bars must show.
    EXPECT_EQ(window->geometry(), QRect(scaledScreen.x(), 32, 683, 368));
    EXPECT_TRUE(window->scrollArea()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(window->scrollArea()->verticalScrollBar()->isVisible());
    expectScrollingShowsEveryControl(window->scrollArea());
    expectTabReachesEveryControlInView(window);
}

} // namespace
} // namespace lumra::test
