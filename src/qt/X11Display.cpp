/*
 * Wraps the xcb connection that Qt's native interface exposes and uses it for a few synchronous
 * queries. These queries walk up the window tree, look for an owner of the compositing-manager
 * selection, read the XInput opcode, and select raw button presses on the root. A static helper
 * also picks those presses out of native events. Each request waits for its reply straight away,
 * and every reply is held in a unique_ptr that releases it with free().
 */
#include "qt/X11Display.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace lumra {

namespace {

// xcb hands every reply and error over to be freed with free().
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using OwnedReply = std::unique_ptr<Reply, FreeReply>;

// Deduces the reply type, so call sites can wrap an xcb result without naming its type. A null
// reply, which is what an error gives when no error pointer is passed, yields an empty holder.
template <typename Reply> OwnedReply<Reply> owned(Reply* reply) {
    return OwnedReply<Reply>(reply);
}

} // namespace

std::optional<X11Display> X11Display::ofApplication() {
    // qGuiApp is null before a QGuiApplication exists, and the native interface is null off X11.
    // In either case the result is nothing.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return std::nullopt;
    return X11Display(connection);
}

std::optional<ScreenRect> X11Display::embeddingTopLevel(WId embedded) const {
    auto window = static_cast<xcb_window_t>(embedded);
    bool embeddedElsewhere = false;
    // Up the tree to the root's child; a tray nests its icons a few deep.
    for (int depth = 0; depth < 32; ++depth) {
        const auto tree = owned(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            break;
        window = tree->parent;
        // This is set once any parent other than the root is found, so a window that is already
        // top-level gives nothing.
        embeddedElsewhere = true;
    }
    if (!embeddedElsewhere)
        return std::nullopt;
    const auto geometry = owned(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!geometry)
        return std::nullopt;
    // Geometry x and y are relative to the parent, which here is the root, so they are already
    // screen coordinates.
    return ScreenRect{geometry->x, geometry->y, geometry->width, geometry->height};
}

bool X11Display::compositingManagerRuns() const {
    // The selection a compositing manager owns for screen 0.
    static constexpr char name[] = "_NET_WM_CM_S0";
    const auto atom = owned(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(sizeof(name) - 1), name),
        nullptr));
    if (!atom)
        return false;
    const auto owner = owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr));
    // The selection has an owner only while some client holds it; XCB_NONE means no compositing
    // manager is running.
    return owner && owner->owner != XCB_NONE;
}

int X11Display::inputOpcode() const {
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(m_connection, &xcb_input_id);
    // Zero also means the extension is absent, and rawButtonPress rejects every event when given
    // zero.
    return extension != nullptr && extension->present ? extension->major_opcode : 0;
}

bool X11Display::selectRawButtonPresses(bool selected) const {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // The request reads the mask's words right after its head. Qt announced
    // its XInput 2 version on this connection already.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                selected ? std::uint32_t{XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS} : 0};
    static_assert(sizeof(selection) == sizeof(xcb_input_event_mask_t) + sizeof(std::uint32_t));
    // The checked request combined with xcb_request_check waits for the server's verdict, so a
    // refusal comes back here as an error rather than as an event later.
    const auto error = owned(xcb_request_check(
        m_connection, xcb_input_xi_select_events_checked(m_connection, root, 1, &selection.head)));
    return !error;
}

std::optional<std::uint32_t> X11Display::rawButtonPress(const QByteArray& eventType,
                                                        const void* message, int inputOpcode) {
    if (eventType != "xcb_generic_event_t")
        return std::nullopt;
    const auto* event = static_cast<const xcb_ge_generic_event_t*>(message);
    // Masking with 0x7F drops the bit that marks events sent by another client, so such events
    // still match. Generic events carry the extension's opcode and their own event type.
    if (inputOpcode == 0 || (event->response_type & 0x7F) != XCB_GE_GENERIC ||
        event->extension != inputOpcode || event->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return std::nullopt;
    // For a raw button press, detail holds the button number.
    return static_cast<const xcb_input_raw_button_press_event_t*>(message)->detail;
}

} // namespace lumra
