// The few things Lumra asks of the X server, in one place: where another
// client's window holding ours lies, whether a compositing manager runs, and
// the raw button presses of the whole display. All go over the connection
// Qt opened for the application (Qt closes it); each reply is freed by the
// one holder every request here puts it in. Nothing where the platform is
// not X11 (Wayland, offscreen). Main thread.
#pragma once

#include "viewkit/ScreenFit.h"

#include <QByteArray>
#include <QtGui/qwindowdefs.h>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace lumra {

class X11Display {
public:
    // The display the application's windows are on; nothing where the
    // platform is not X11.
    static std::optional<X11Display> ofApplication();

    // The top-level window (a child of the root) holding window, in device
    // pixels; nothing when window is top-level itself or the server does not
    // answer.
    std::optional<ScreenRect> embeddingTopLevel(WId window) const;

    // Whether a compositing manager draws the first screen: some client
    // owns its compositing selection.
    bool compositingManagerRuns() const;

    // The XInput extension's major opcode; 0 where the server has none.
    int inputOpcode() const;
    // Selects the raw presses of every button of every master device on the
    // root window, or stops selecting them. False when the server refuses.
    bool selectRawButtonPresses(bool selected) const;
    // The button of a raw press, when event, as Qt hands it to native event
    // filters with its eventType, is one from the XInput extension of that
    // opcode.
    static std::optional<std::uint32_t> rawButtonPress(const QByteArray& eventType,
                                                       const void* event, int inputOpcode);

private:
    explicit X11Display(xcb_connection_t* connection) : m_connection(connection) {}

    xcb_connection_t* m_connection;
};

} // namespace lumra
