// On a real X server, with the application's own press source: the raw
// button presses of the whole display are selected on the root window only
// while the popover is shown, a press there closes it, and the filter
// passes on every event but those presses. And the window shape: masked
// unless a compositing manager owns the screen.
#include "qt/DisplayPresses.h"
#include "qt/WindowShape.h"
#include "tests/app/AppTestFixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace lumra::test {
namespace {

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Whether this client holds a selection of raw button presses on the root
// window, for any device.
bool rawPressesSelected() {
    xcb_connection_t* c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_input_xi_get_selected_events_reply_t* reply = xcb_input_xi_get_selected_events_reply(
        c, xcb_input_xi_get_selected_events(c, root), nullptr);
    EXPECT_NE(reply, nullptr);
    bool selected = false;
    for (auto it = xcb_input_xi_get_selected_events_masks_iterator(reply);
         reply != nullptr && it.rem; xcb_input_event_mask_next(&it)) {
        const std::uint32_t* bits = xcb_input_event_mask_mask(it.data);
        for (int word = 0; word < xcb_input_event_mask_mask_length(it.data); ++word)
            selected |= word == 0 && (bits[word] & XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) != 0;
    }
    std::free(reply);
    return selected;
}

void clickAt(QPoint point) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"), QString::number(point.x()),
                                 QString::number(point.y()), QStringLiteral("click"),
                                 QStringLiteral("1")}),
              0);
}

xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// What a window manager sends on Alt+F4.
void askToClose(WId window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection(), 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection());
}

// Serves events until done holds or 15 s pass (a bound for a failure only).
bool serveUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

class DisplayPressesTest : public AppTest {
protected:
    DisplayPressesTest()
        : AppTest([](FakeAppPlatform& platform) {
              platform.displayPressSource = std::make_shared<DisplayPresses>();
          }) {
        delegate->startUp();
        loop.runUntilIdle();
    }
};

TEST_F(DisplayPressesTest, SelectedOnlyWhileThePopoverIsShownWhereAPressClosesIt) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs on an X server";
    // A point on the bare root window: off the popover and the item.
    const QPoint away(20, 860);
    EXPECT_FALSE(rawPressesSelected()) << "at start";
    for (int round = 0; round < 2; ++round) {
        menuBar().showPopover();
        ASSERT_TRUE(menuBar().isPopoverShown());
        ASSERT_FALSE(menuBar().popover().geometry().contains(away));
        ASSERT_FALSE(statusItem().itemGeometry.contains(away));
        EXPECT_TRUE(rawPressesSelected()) << "while shown, round " << round;
        clickAt(away);
        EXPECT_TRUE(serveUntil([&] { return !menuBar().isPopoverShown(); }))
            << "a press on the root window left the popover open, round " << round;
        EXPECT_FALSE(rawPressesSelected()) << "after closing, round " << round;
    }
    // Closed by the window manager (Alt+F4, say) as well.
    menuBar().showPopover();
    EXPECT_TRUE(rawPressesSelected());
    askToClose(menuBar().popover().winId());
    EXPECT_TRUE(serveUntil([&] { return !menuBar().isPopoverShown(); }))
        << "the window manager's close left the popover open";
    EXPECT_FALSE(rawPressesSelected()) << "after the window manager closed it";
    EXPECT_FALSE(menuBar().hasLocalClickMonitor());
    EXPECT_FALSE(delegate->lifecycleController()->isPopoverPresented().get());
}

// A generic event of the XInput extension with the given event type, and
// for raw presses the button.
xcb_input_raw_button_press_event_t inputEvent(std::uint16_t type, std::uint32_t detail) {
    xcb_input_raw_button_press_event_t event{};
    event.response_type = XCB_GE_GENERIC;
    event.extension = xcb_get_extension_data(connection(), &xcb_input_id)->major_opcode;
    event.event_type = type;
    event.detail = detail;
    return event;
}

TEST(DisplayPressesFilterTest, TakesTheRawPressesOnlyAndCallsBackForTheThreeButtons) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs on an X server";
    int presses = 0;
    DisplayPresses display;
    display.start([&](QPoint) { ++presses; });
    struct Case {
        const char* what;
        xcb_input_raw_button_press_event_t event;
        bool taken;
        int presses;
    };
    xcb_input_raw_button_press_event_t core{};
    core.response_type = XCB_BUTTON_PRESS;
    xcb_input_raw_button_press_event_t otherExtension = inputEvent(XCB_INPUT_RAW_BUTTON_PRESS, 1);
    otherExtension.extension ^= 0x01;
    const Case cases[] = {
        {"a core press", core, false, 0},
        {"another extension's event", otherExtension, false, 0},
        {"an XInput press on a window", inputEvent(XCB_INPUT_BUTTON_PRESS, 1), false, 0},
        {"a raw release", inputEvent(XCB_INPUT_RAW_BUTTON_RELEASE, 1), false, 0},
        {"a raw motion", inputEvent(XCB_INPUT_RAW_MOTION, 0), false, 0},
        {"a raw left press", inputEvent(XCB_INPUT_RAW_BUTTON_PRESS, 1), true, 1},
        {"a raw right press", inputEvent(XCB_INPUT_RAW_BUTTON_PRESS, 3), true, 2},
        {"a raw wheel step", inputEvent(XCB_INPUT_RAW_BUTTON_PRESS, 4), true, 2},
    };
    for (Case c : cases) {
        EXPECT_EQ(display.nativeEventFilter("xcb_generic_event_t", &c.event, nullptr), c.taken)
            << c.what;
        EXPECT_EQ(presses, c.presses) << c.what;
    }
    xcb_input_raw_button_press_event_t raw = inputEvent(XCB_INPUT_RAW_BUTTON_PRESS, 1);
    EXPECT_FALSE(display.nativeEventFilter("windows_generic_MSG", &raw, nullptr));
    EXPECT_EQ(presses, 2);
}

// The manager is this client holding the screen's compositing selection
// with a window of its own; destroying the window gives the selection up.
TEST(WindowShapeDesktopTest, TheWindowIsMaskedOnlyWhileNoCompositingManagerOwnsTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs on an X server";
    xcb_connection_t* c = connection();
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner,
                      xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    QWidget window;
    window.resize(120, 80);
    const auto masked = [&] {
        applyRoundedWindowShape(&window, 12);
        return !window.mask().isEmpty();
    };
    EXPECT_FALSE(desktopComposites());
    EXPECT_TRUE(masked());
    xcb_set_selection_owner(c, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    EXPECT_TRUE(desktopComposites());
    EXPECT_FALSE(masked());
    xcb_destroy_window(c, owner);
    EXPECT_FALSE(desktopComposites());
    EXPECT_TRUE(masked());
}

} // namespace
} // namespace lumra::test
