#include "qt/DisplayPresses.h"

#include "base/DiagnosticLog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace lumra {

namespace {

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Selects the raw button presses of every master device on the root window
// (mask: those bits; none to stop). Qt announced its XInput 2 version on
// this connection already. False when the server refuses.
bool selectRawPresses(xcb_connection_t* connection, std::uint32_t mask) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The request reads the mask's words right after its head.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    static_assert(sizeof(selection) == sizeof(xcb_input_event_mask_t) + sizeof(std::uint32_t));
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_input_xi_select_events_checked(connection, root, 1, &selection.head));
    const bool refused = error != nullptr;
    std::free(error);
    return !refused;
}

} // namespace

DisplayPresses::DisplayPresses(std::function<void()> onPress) : m_onPress(std::move(onPress)) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return;
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_input_id);
    const int opcode = extension != nullptr && extension->present ? extension->major_opcode : 0;
    if (opcode == 0 || !selectRawPresses(connection, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS)) {
        LUMRA_LOG("display", "no XInput 2 raw presses: a press on a panel goes unseen");
        return;
    }
    m_inputOpcode = opcode;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DisplayPresses::~DisplayPresses() {
    if (m_inputOpcode == 0)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    if (xcb_connection_t* connection = x11Connection())
        selectRawPresses(connection, 0);
}

bool DisplayPresses::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_ge_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_GE_GENERIC || event->extension != m_inputOpcode ||
        event->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    // The button: 4 to 7 are the wheel's.
    const std::uint32_t button =
        static_cast<const xcb_input_raw_button_press_event_t*>(message)->detail;
    if (button >= 1 && button <= 3 && m_onPress)
        m_onPress();
    return true;
}

} // namespace lumra
