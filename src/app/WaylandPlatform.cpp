/*
 * Reads the process environment to choose a Qt platform and to explain a missing or unusable
 * display before Qt starts. Every check goes through nonEmptyValue, so a variable set to the empty
 * string counts as unset. The three functions are independent of each other, and each only reads
 * the environment.
 */
#include "app/WaylandPlatform.h"

#include <filesystem>
#include <system_error>

namespace lumra {

namespace {

// An unset variable and one set to "" both come back as nothing, so callers need only one test.
std::optional<std::string> nonEmptyValue(const ProcessInformation& process, const char* name) {
    auto value = process.environmentValue(name);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> preferredQtPlatform(const ProcessInformation& process) {
    const bool wayland = nonEmptyValue(process, "WAYLAND_DISPLAY") ||
                         process.environmentValue("XDG_SESSION_TYPE") == "wayland";
    // Example: with WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 and no QT_QPA_PLATFORM, the result is
    // "xcb". Once QT_QPA_PLATFORM holds any value, the choice is left to it.
    if (wayland && nonEmptyValue(process, "DISPLAY") && !nonEmptyValue(process, "QT_QPA_PLATFORM"))
        return "xcb";
    return std::nullopt;
}

std::optional<std::string> missingDisplayReason(const ProcessInformation& process) {
    // A platform chosen (offscreen for tests, say) is the user's to answer for.
    if (nonEmptyValue(process, "QT_QPA_PLATFORM") || nonEmptyValue(process, "DISPLAY"))
        return std::nullopt;
    const std::string need = "Lumra needs a graphical session (X11 or Wayland): DISPLAY is not set";
    const auto wayland = nonEmptyValue(process, "WAYLAND_DISPLAY");
    if (!wayland)
        return need + " and neither is WAYLAND_DISPLAY.";
    // As libwayland finds it: an absolute name as it is, else in the runtime directory.
    std::filesystem::path socket(*wayland);
    // A relative name such as wayland-0 with XDG_RUNTIME_DIR=/run/user/1000 is looked for at
    // /run/user/1000/wayland-0.
    if (!socket.is_absolute()) {
        const auto runtime = nonEmptyValue(process, "XDG_RUNTIME_DIR");
        if (!runtime)
            return need + " and WAYLAND_DISPLAY (" + *wayland +
                   ") needs XDG_RUNTIME_DIR, which is not set.";
        socket = std::filesystem::path(*runtime) / socket;
    }
    // The error_code overload does not throw; a missing path or an unreadable directory reads as
    // no socket.
    std::error_code error;
    if (std::filesystem::is_socket(socket, error))
        return std::nullopt;
    return need + " and WAYLAND_DISPLAY names " + socket.string() + ", which is no socket.";
}

std::string unusableDisplayLine(const ProcessInformation& process) {
    std::string line = "Lumra needs a graphical session (X11 or Wayland): Qt could open none with";
    const char* separator = " ";
    // Every variable is named, set or not, in this fixed order: a space comes before the first and
    // a comma before each later one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        line += separator;
        separator = ", ";
        if (const auto value = nonEmptyValue(process, name))
            line += std::string(name) + "=" + *value;
        else
            line += std::string(name) + " unset";
    }
    return line + ".";
}

} // namespace lumra
