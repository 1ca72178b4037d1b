// Which Qt platform the application asks for, and whether there is one at
// all. On a Wayland session a client may not place its own windows, so the
// popover could not sit under the tray icon: with an X server at hand
// (DISPLAY set) and no platform chosen (QT_QPA_PLATFORM unset) the
// application asks for the X11 platform. With neither an X display nor a
// Wayland socket Qt would abort the process, so the application says why
// and ends first.
#pragma once

#include "platform/bundle/ProcessInformation.h"

#include <optional>
#include <string>

namespace lumra {

// "xcb" when the environment calls for it, else nothing.
std::optional<std::string> preferredQtPlatform(const ProcessInformation& process);

// One line saying that a graphical session is needed and which variables
// were looked at, when no Qt platform can start: no QT_QPA_PLATFORM, no
// DISPLAY, and no WAYLAND_DISPLAY naming a socket that exists. Else nothing.
std::optional<std::string> missingDisplayReason(const ProcessInformation& process);

// The line for a session Qt could not open all the same (an X server that
// is gone, say), naming the variables it was given.
std::string unusableDisplayLine(const ProcessInformation& process);

} // namespace lumra
