#include "qt/DisplayPresses.h"

#include "base/DiagnosticLog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace lumra {

namespace {

// XInput 2 protocol numbers (XI2proto.h): the XISelectEvents request, the
// device id of every master device and the raw button press event.
constexpr std::uint8_t xiSelectEvents = 46;
constexpr std::uint16_t xiAllMasterDevices = 1;
constexpr std::uint16_t xiRawButtonPress = 15;
constexpr std::uint8_t genericEvent = 35;

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Selects the raw button presses of every master device on the root window
// (mask: those bits; none to stop). Qt announced its XInput 2 version on
// this connection already. False when the server refuses.
bool selectRawPresses(xcb_connection_t* connection, int opcode, std::uint32_t mask) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Header (the length xcb fills in), window, one mask: device, length, bits.
    std::array<std::uint8_t, 20> request{};
    request[1] = xiSelectEvents;
    std::memcpy(&request[4], &root, 4);
    const std::uint16_t masks = 1, device = xiAllMasterDevices, words = 1;
    std::memcpy(&request[8], &masks, 2);
    std::memcpy(&request[12], &device, 2);
    std::memcpy(&request[14], &words, 2);
    std::memcpy(&request[16], &mask, 4);
    // xcb needs two spare entries before the data.
    std::array<iovec, 3> parts{};
    parts[2] = {request.data(), request.size()};
    xcb_protocol_request_t protocol{1, nullptr, static_cast<std::uint8_t>(opcode), 1};
    const xcb_void_cookie_t cookie{
        xcb_send_request(connection, XCB_REQUEST_CHECKED, &parts[2], &protocol)};
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool refused = error != nullptr;
    std::free(error);
    return !refused;
}

} // namespace

DisplayPresses::DisplayPresses(std::function<void()> onPress) : m_onPress(std::move(onPress)) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return;
    constexpr char name[] = "XInputExtension";
    xcb_query_extension_reply_t* extension = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, sizeof(name) - 1, name), nullptr);
    const int opcode = extension != nullptr && extension->present ? extension->major_opcode : 0;
    std::free(extension);
    if (opcode == 0 ||
        !selectRawPresses(connection, opcode, std::uint32_t{1} << xiRawButtonPress)) {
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
        selectRawPresses(connection, m_inputOpcode, 0);
}

bool DisplayPresses::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_ge_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != genericEvent || event->extension != m_inputOpcode ||
        event->event_type != xiRawButtonPress)
        return false;
    // The raw event's detail: the button (4 to 7 are the wheel's).
    std::uint32_t button = 0;
    std::memcpy(&button, reinterpret_cast<const std::uint8_t*>(message) + 16, 4);
    if (button >= 1 && button <= 3 && m_onPress)
        m_onPress();
    return true;
}

} // namespace lumra
