/*
 * Exercises the menu-bar controller inside the app test fixture: the popover's height clamp, where
 * it is placed, what showing and closing switch on and off, every way it closes, the Ctrl+comma
 * route to Settings, and the tool windows it opens. Each test starts from a fixture whose
 * constructor has already started the delegate and drained the fake loop. One table of tool
 * windows drives a single loop that checks each window's chrome, its reuse and its saved frame.
 * The free functions that parse, format and restore stored frames are tested last, apart from the
 * app.
 */
#include "app/ToolWindow.h"
#include "tests/app/AppTestFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace lumra::test {
namespace {

class PopoverTest : public AppTest {
protected:
    // Starting the delegate and draining the loop here means every test begins with the status
    // item installed and the Wi-Fi monitor at its closed-popover pace.
    PopoverTest() {
        delegate->startUp();
        loop.runUntilIdle();
    }
    // Reads the delegate's Wi-Fi monitor poll interval; the tests below expect 4.0 while the
    // popover is closed and 0.5 while it is shown.
    double wifiInterval() { return delegate->wifiMonitor()->pollInterval(); }
};

TEST_F(PopoverTest, HeightsAreClampedAndSmallChangesIgnored) {
    MenuBarController& controller = menuBar();
    // A fresh popover starts at 650; updatePopoverHeight clamps requests into 320 to 700, so 100
    // becomes 320 and 900 becomes 700.
    EXPECT_EQ(controller.popover().contentHeight(), 650);
    controller.updatePopoverHeight(100);
    EXPECT_EQ(controller.popover().contentHeight(), 320);
    controller.updatePopoverHeight(900);
    EXPECT_EQ(controller.popover().contentHeight(), 700);
    controller.updatePopoverHeight(500);
    // Only the height follows the request; the width stays 400.
    EXPECT_EQ(controller.popover().size(), QSize(400, 500));
    // 500.3 leaves the height at 500 while 500.6 gives 501, so fractional requests end on the
    // nearest whole height.
    controller.updatePopoverHeight(500.3);
    EXPECT_EQ(controller.popover().contentHeight(), 500);
    controller.updatePopoverHeight(500.6);
    EXPECT_EQ(controller.popover().contentHeight(), 501);
}

TEST_F(PopoverTest, ShowingSpeedsPollingUpAndClosingSlowsItDown) {
    ASSERT_DOUBLE_EQ(wifiInterval(), 4.0);
    // The run count of the fake runner at index 1 is taken before showing, so the later comparison
    // shows that showing itself triggered a poll.
    const auto runsBefore = fakes.runners[1]->runs;
    menuBar().showPopover();
    EXPECT_TRUE(menuBar().isPopoverShown());
    // The lifecycle controller's presented flag follows the popover, and with it the Wi-Fi poll
    // interval drops from 4.0 to 0.5.
    EXPECT_TRUE(delegate->lifecycleController()->isPopoverPresented().get());
    EXPECT_DOUBLE_EQ(wifiInterval(), 0.5);
    EXPECT_TRUE(menuBar().hasGlobalClickMonitor());
    EXPECT_TRUE(menuBar().hasLocalClickMonitor());
    // Draining the loop lets the refresh queued by showing actually run.
    loop.runUntilIdle();
    EXPECT_GT(fakes.runners[1]->runs, runsBefore); // the refresh polled at once

    // Placed under the item, centred on it.
    const QRect frame = menuBar().popover().geometry();
    EXPECT_EQ(frame.width(), 400);
    // The popover's top edge sits at or below the status item's bottom edge.
    EXPECT_GE(frame.top(), statusItem().itemGeometry.bottom());

    // Closing reverses every effect of showing: the presented flag, the 4.0 interval and both
    // click monitors.
    menuBar().closePopover();
    EXPECT_FALSE(delegate->lifecycleController()->isPopoverPresented().get());
    EXPECT_DOUBLE_EQ(wifiInterval(), 4.0);
    EXPECT_FALSE(menuBar().hasGlobalClickMonitor());
    EXPECT_FALSE(menuBar().hasLocalClickMonitor());
    // Twice in a row: monitors again, none left behind.
    menuBar().showPopover();
    menuBar().closePopover();
    // A quick show and close must not leave a monitor installed, so repeated opens don't pile them
    // up.
    EXPECT_FALSE(menuBar().hasGlobalClickMonitor());
    EXPECT_FALSE(menuBar().hasLocalClickMonitor());
}

TEST_F(PopoverTest, ShowingRefreshesTheLocationStatus) {
    // The fake authorizer now reports denied; showing the popover makes the permission controller
    // read it again, and the new value is there once the loop drains.
    fakes.authorizer->status = LocationPermissionStatus::denied;
    menuBar().showPopover();
    loop.runUntilIdle();
    EXPECT_EQ(delegate->locationPermissionController()->status().get(),
              LocationPermissionStatus::denied);
}

TEST_F(PopoverTest, WithoutTheItemsPlaceItOpensAtTheClickInsideTheScreen) {
    // An empty item geometry gives showPopover no item to sit under, so it places the popover at
    // the point passed in.
    statusItem().itemGeometry = QRect();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    menuBar().showPopover(QPoint(screen.center().x(), screen.top() + 10));
    const QRect frame = menuBar().popover().geometry();
    // The popover is centred horizontally on the click within one pixel, and its top-left corner
    // lies inside the available screen area.
    EXPECT_NEAR(frame.center().x(), screen.center().x(), 1);
    EXPECT_TRUE(screen.contains(frame.topLeft()));
    menuBar().closePopover();
    // Near the right edge it is moved back onto the screen.
    menuBar().showPopover(QPoint(screen.right() - 2, screen.top() + 10));
    // A click two pixels from the right edge would push half the popover off screen, so it is
    // shifted left until its right edge is back on the screen.
    EXPECT_LE(menuBar().popover().geometry().right(), screen.right());
}

TEST_F(PopoverTest, DeactivationAndPressesInOurOtherWindowsCloseItPressesInsideDoNot) {
    menuBar().showPopover();
    // A press inside the popover's own content keeps it open.
    QTest::mousePress(menuBar().popover().content(), Qt::LeftButton);
    EXPECT_TRUE(menuBar().isPopoverShown());

    QWidget other;
    other.resize(100, 100);
    other.show();
    // A press in another of the application's windows closes it.
    QTest::mousePress(&other, Qt::LeftButton);
    EXPECT_FALSE(menuBar().isPopoverShown());

    // A press on the item's own button is left to the item's action.
    QWidget button;
    button.resize(22, 22);
    button.show();
    // Once the item's widget is known, a press on it no longer closes the popover; the popover
    // stays open until the item's trigger action toggles it shut.
    statusItem().itemWidget = &button;
    menuBar().showPopover();
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(menuBar().isPopoverShown());
    statusItem().actions.onTrigger(QPoint());
    EXPECT_FALSE(menuBar().isPopoverShown());

    menuBar().showPopover();
    // Deactivating the application closes the popover.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(menuBar().isPopoverShown());
    // The same click that deactivated us arrives at the tray icon next: it
    // does not reopen the popover. A later click does.
    statusItem().actions.onTrigger(QPoint());
    // The first trigger after a deactivation is swallowed, the next one opens the popover and the
    // one after that closes it again.
    EXPECT_FALSE(menuBar().isPopoverShown());
    statusItem().actions.onTrigger(QPoint());
    EXPECT_TRUE(menuBar().isPopoverShown());
    statusItem().actions.onTrigger(QPoint());
    EXPECT_FALSE(menuBar().isPopoverShown());
}

TEST_F(PopoverTest, APressOnTheDisplayOutsideThePopoverAndTheItemClosesIt) {
    FakeDisplayPresses& display = *fakes.displayPresses;
    // The display-press watcher runs only while the popover is shown.
    EXPECT_FALSE(display.isStarted()) << "watched before the popover shows";
    menuBar().showPopover();
    const QRect frame = menuBar().popover().geometry();
    const QRect item = statusItem().itemGeometry;
    // The rows depend on the frame and the item being apart, so a point beside one of them is
    // outside the other as well.
    ASSERT_FALSE(frame.intersects(item));
    struct Row {
        const char* what;
        QPoint point;
        bool closes;
    };
    // bottomRight is the last pixel inside a QRect, so it still counts as inside; one pixel past
    // the left or the bottom edge is outside and closes the popover.
    const Row rows[] = {
        {"in the popover", frame.center(), false},
        {"on its last pixel", frame.bottomRight(), false},
        {"on the item", item.center(), false},
        {"just left of the popover", {frame.left() - 1, frame.center().y()}, true},
        {"just below it", {frame.center().x(), frame.bottom() + 1}, true},
        {"beside the item", {item.right() + 1, item.center().y()}, true},
    };
    // Each row shows the popover again first, because a closing row leaves it shut. A closing
    // press also stops the watcher and clears the presented flag.
    for (const Row& row : rows) {
        menuBar().showPopover();
        ASSERT_TRUE(display.isStarted()) << row.what;
        display.press(row.point);
        EXPECT_EQ(menuBar().isPopoverShown(), !row.closes) << row.what;
        EXPECT_EQ(display.isStarted(), !row.closes) << row.what;
        EXPECT_EQ(delegate->lifecycleController()->isPopoverPresented().get(), !row.closes)
            << row.what;
    }
    // Closed another way, it stops watching too.
    menuBar().closePopover();
    EXPECT_FALSE(display.isStarted()) << "after closing";
    menuBar().showPopover();
    // Tearing the controller down while the popover is shown stops the watcher too.
    menuBar().tearDown();
    EXPECT_FALSE(display.isStarted()) << "after tearing down";
}

TEST_F(PopoverTest, CtrlCommaOpensSettingsFromThePopoverAndTheToolWindows) {
    // Activates the window both on the widget and for the application, so the key click goes to
    // the window that owns the Settings shortcut.
    auto pressCtrlComma = [](QWidget* window) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    };
    menuBar().showPopover();
    pressCtrlComma(&menuBar().popover());
    // The delegate creates the Settings window on first use and keeps it afterwards.
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
    // As a tool window does, Settings closes the popover, which would cover it.
    EXPECT_FALSE(menuBar().isPopoverShown());
    EXPECT_FALSE(delegate->lifecycleController()->isPopoverPresented().get());
    delegate->settingsWindow()->close();

    menuBar().openChannelScanWindow();
    pressCtrlComma(menuBar().channelScanWindow());
    // The same shortcut works from the channel-scan tool window, even with the popover already
    // closed.
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
    // The tray menu's entry opens the same window.
    QWidget* settings = delegate->settingsWindow();
    settings->close();
    menuBar().showPopover();
    statusItem().actions.onOpenSettings();
    // The same pointer as before it was closed: a closed Settings window is kept and shown again,
    // not rebuilt.
    EXPECT_EQ(delegate->settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_FALSE(menuBar().isPopoverShown());
}

TEST_F(PopoverTest, EscapeClosesIt) {
    menuBar().showPopover();
    QTest::keyClick(&menuBar().popover(), Qt::Key_Escape);
    EXPECT_FALSE(menuBar().isPopoverShown());
}

TEST_F(PopoverTest, ASecondInstallMakesNoSecondItemAndTearDownOnlyRemovesIt) {
    menuBar().installStatusItem();
    // Installing a second time is a no-op: there is still exactly one fake status item.
    EXPECT_EQ(fakes.statusItems.size(), 1u);
    std::vector<bool> presented;
    // The subscription replays the current value at once, which records false before tearDown;
    // tearDown must then add nothing more.
    auto watch = delegate->lifecycleController()->isPopoverPresented().subscribe(
        [&](const bool& value) { presented.push_back(value); });
    // The log is cleared first, so only entries made by tearDown remain.
    fakes.log->clear();
    menuBar().tearDown();
    EXPECT_EQ(*fakes.log, std::vector<std::string>{"status item removed"});
    EXPECT_EQ(presented, std::vector<bool>{false}); // only the replay
    EXPECT_EQ(menuBar().statusItem(), nullptr);
    // The last entry in the delegate's creation log is still the controller's.
    EXPECT_EQ(delegate->creationLog().back(), "MenuBarController");
}

// One tool window's expectations: member pointers to its open and accessor methods, its opening
// and minimum sizes, whether its maximum size equals its opening size, and the defaults key its
// frame is saved under.
struct WindowRow {
    const char* title;
    void (MenuBarController::*open)();
    ToolWindow* (MenuBarController::*window)() const;
    QSize content;
    QSize minimum;
    bool fixed;
    const char* frameName;
};

// A function-local static, built on first call and shared by every later caller.
const std::vector<WindowRow>& windowRows() {
    static const std::vector<WindowRow> rows{
        {"Wi-Fi Radar",
         &MenuBarController::openWiFiRadarWindow,
         &MenuBarController::wiFiRadarWindow,
         {1080, 680},
         {1080, 680},
         true,
         "lumra.wifiRadar.windowFrame"},
        {"Speed Test",
         &MenuBarController::openSpeedTestWindow,
         &MenuBarController::speedTestWindow,
         {980, 680},
         {860, 580},
         false,
         "lumra.speedTest.windowFrame"},
        {"Channel Scan",
         &MenuBarController::openChannelScanWindow,
         &MenuBarController::channelScanWindow,
         {960, 680},
         {860, 580},
         false,
         "lumra.channelScan.windowFrame"},
        {"Diagnostics Export",
         &MenuBarController::openDiagnosticsExportWindow,
         &MenuBarController::diagnosticsExportWindow,
         {1020, 700},
         {860, 580},
         false,
         "lumra.diagnosticsExport.windowFrame"},
    };
    return rows;
}

TEST_F(PopoverTest, ToolWindowsHaveTheirChromeAreBuiltOnceAndCloseThePopover) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const WindowRow& row : windowRows()) {
        MenuBarController& controller = menuBar();
        controller.showPopover();
        (controller.*row.open)();
        // Opening any tool window hides the popover.
        EXPECT_FALSE(controller.isPopoverShown()) << row.title;
        ToolWindow* window = (controller.*row.window)();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(row.title));
        EXPECT_EQ(window->size(), row.content) << row.title;
        EXPECT_EQ(window->minimumSize(), row.minimum) << row.title;
        // Fixed windows take their opening size as their maximum; the others have no maximum
        // beyond Qt's largest widget size.
        if (row.fixed)
            EXPECT_EQ(window->maximumSize(), row.content) << row.title;
        else
            EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) << row.title;
        // No frame is stored for these keys on the first open, so each window is centred on the
        // primary screen's available area.
        EXPECT_EQ(window->geometry().center(), screen.center()) << row.title;
        EXPECT_EQ(window->spec().frameName, row.frameName);

        // The view pointer is kept to check that reopening reuses both the window and its content
        // instead of building them again.
        QWidget* view = window->view();
        window->close();
        EXPECT_FALSE(window->isVisible());
        (controller.*row.open)();
        EXPECT_EQ((controller.*row.window)(), window) << row.title;
        EXPECT_EQ(window->view(), view);
        EXPECT_TRUE(window->isVisible());
        // The frame was saved when it closed.
        EXPECT_TRUE(defaults->stringForKey(row.frameName).has_value()) << row.title;
    }
}

TEST_F(PopoverTest, AMovedWindowReopensWhereItWasAfterARestart) {
    menuBar().openSpeedTestWindow();
    menuBar().speedTestWindow()->setGeometry(30, 50, 860, 600);
    menuBar().speedTestWindow()->close();
    // build() makes a new delegate that reads the same defaults, and startUp then runs as it does
    // at launch.
    build();
    delegate->startUp();
    menuBar().openSpeedTestWindow();
    // The stored frame fits the screen, so it comes back exactly as it was set.
    EXPECT_EQ(menuBar().speedTestWindow()->geometry(), QRect(30, 50, 860, 600));
}

TEST_F(PopoverTest, AStoredFrameOnNoScreenIsCentred) {
    // Frame text holds four space-separated integers, x y width height; this one lies beyond every
    // screen, so restoring centres the window instead.
    defaults->setString("lumra.channelScan.windowFrame", "5000 5000 960 680");
    menuBar().openChannelScanWindow();
    EXPECT_EQ(menuBar().channelScanWindow()->geometry().center(),
              QGuiApplication::primaryScreen()->availableGeometry().center());
}

TEST(ToolWindowFrameTest, FramesParseOnlyFromFourNumbersWithASize) {
    // Negative origins are accepted, and 32767 is the largest size any case here accepts.
    EXPECT_EQ(parseWindowFrame("10 20 300 400"), QRect(10, 20, 300, 400));
    EXPECT_EQ(parseWindowFrame("-10 -20 300 400"), QRect(-10, -20, 300, 400));
    EXPECT_EQ(parseWindowFrame("0 0 32767 32767"), QRect(0, 0, 32767, 32767));
    // Rejected: empty text, three or five numbers, a zero width, letters, a doubled space, and
    // values at the ends of the int range.
    for (const char* text :
         {"", "10 20 300", "10 20 300 400 5", "10 20 0 400", "a b c d", "10  20 300 400",
          "2147483647 2147483647 32767 32767", "0 0 2147483647 2147483647", "-2147483648 0 10 10"})
        EXPECT_FALSE(parseWindowFrame(text).has_value()) << text;
    // Formatting writes the same four-number form that parsing reads.
    EXPECT_EQ(windowFrameText(QRect(1, 2, 3, 4)), "1 2 3 4");
}

TEST(ToolWindowFrameTest, ARestoredFrameFitsTheScreenWithItsTitleBarOnIt) {
    // The fields run title, opening size, minimum size, optional fixed size and frame name; only
    // the fixed spec has a fixed size.
    const ToolWindowSpec resizable{
        QStringLiteral("Resizable"), {960, 680}, {860, 580}, std::nullopt, "resizable"};
    const ToolWindowSpec fixed{
        QStringLiteral("Fixed"), {1080, 680}, {1080, 680}, QSize(1080, 680), "fixed"};
    // Two screens side by side; the right one begins at x 1920.
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    struct Row {
        const char* what;
        const ToolWindowSpec& spec;
        std::optional<QRect> stored;
        QList<QRect> screens;
        QRect expected;
    };
    // Worked rows: off the right edge, 1800 plus 900 passes 1920, so x becomes 1920 minus 900,
    // which is 1020. Spread over both screens, 120 pixels lie on the left and 780 on the right, so
    // the right screen wins and x moves to 1920. Centred, x is (1920 minus 960) over 2, which is
    // 480, and y is (1080 minus 680) over 2, which is 200. Tops never go above screen top plus 32:
    // a screen top of 28 gives y 60 and a height of 572 minus 32, which is 540.
    const std::vector<Row> rows{
        {"inside a screen: as it was",
         resizable,
         QRect(100, 200, 900, 600),
         {left},
         QRect(100, 200, 900, 600)},
        {"the largest size the screen takes",
         resizable,
         QRect(0, 0, 32767, 32767),
         {left},
         QRect(0, 32, 1920, 1048)},
        {"no smaller than the minimum",
         resizable,
         QRect(10, 40, 100, 100),
         {left},
         QRect(10, 40, 860, 580)},
        {"title bar above the top pulled down",
         resizable,
         QRect(50, -500, 900, 600),
         {left},
         QRect(50, 32, 900, 600)},
        {"hanging off the right moved in",
         resizable,
         QRect(1800, 300, 900, 600),
         {left},
         QRect(1020, 300, 900, 600)},
        {"on the screen holding most of it",
         resizable,
         QRect(1800, 100, 900, 600),
         {left, right},
         QRect(1920, 100, 900, 600)},
        {"fixed size wider than the screen: as large as the screen",
         fixed,
         QRect(0, 0, 1080, 680),
         {QRect(0, 0, 1024, 768)},
         QRect(0, 32, 1024, 680)},
        {"on no screen: centred",
         resizable,
         QRect(5000, 5000, 900, 600),
         {left},
         QRect(480, 200, 960, 680)},
        {"none stored: centred", resizable, std::nullopt, {left}, QRect(480, 200, 960, 680)},
        {"screen smaller than the minimum: the whole screen below the title bar",
         resizable,
         QRect(0, 0, 900, 600),
         {QRect(0, 0, 640, 480)},
         QRect(0, 32, 640, 448)},
        {"none stored, screen smaller than the content: the whole screen",
         resizable,
         std::nullopt,
         {QRect(0, 28, 800, 572)},
         QRect(0, 60, 800, 540)},
    };
    for (const Row& row : rows) {
        // Each row's first screen is also passed as the last argument.
        EXPECT_EQ(restoredWindowFrame(row.stored, row.spec, row.screens, row.screens.front()),
                  row.expected)
            << row.what;
    }
}

} // namespace
} // namespace lumra::test
