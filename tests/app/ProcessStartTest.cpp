/*
 * Tests the two start-up checks made on the process environment: which Qt platform to ask for, and
 * what to tell the user when no display can be reached. Both take a ProcessInformation built from
 * a plain variable map, so each case is one row of a table. The second test binds a real Unix
 * socket in a temporary runtime directory, which lets the code tell a live Wayland socket from a
 * name that is missing or names a regular file.
 */
#include "app/WaylandPlatform.h"
#include "base/UniqueFd.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace lumra::test {
namespace {

TEST(WaylandPlatformTest, AWaylandSessionWithAnXServerAsksForX11UnlessAPlatformIsChosen) {
    struct Case {
        ProcessInformation::Environment environment;
        std::optional<std::string> platform;
    };
    // "xcb" is chosen only when the session looks like Wayland, through WAYLAND_DISPLAY or
    // XDG_SESSION_TYPE, also has a non-empty DISPLAY, and has no QT_QPA_PLATFORM set; an empty
    // DISPLAY counts as no X server.
    const std::vector<Case> cases{
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, "xcb"},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, "xcb"},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland"}},
         std::nullopt},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}}, std::nullopt},
        {{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& row : cases)
        EXPECT_EQ(preferredQtPlatform(ProcessInformation(row.environment)), row.platform);
}

TEST(WaylandPlatformTest, WithoutADisplayTheReasonNamesTheVariablesLookedAt) {
    TempDir runtime;
    // A live Wayland socket, as a compositor makes it.
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listener);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string live = (runtime / "wayland-1").string();
    // sun_path has a fixed size, and the copy adds no terminator; the zeroed address{} supplies
    // it.
    ASSERT_LT(live.size(), sizeof(address.sun_path));
    live.copy(address.sun_path, live.size());
    // Binding creates the socket file at that path, the way a compositor would.
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
              0);
    // A regular file in the runtime directory, with a socket's kind of name but not a socket.
    runtime.write("wayland-file", "");
    const std::string need = "Lumra needs a graphical session (X11 or Wayland): DISPLAY is not set";
    struct Case {
        ProcessInformation::Environment environment;
        std::optional<std::string> reason;
    };
    // A relative WAYLAND_DISPLAY is joined to XDG_RUNTIME_DIR and must name a socket there; an
    // absolute one, such as live, is checked as it stands. DISPLAY or QT_QPA_PLATFORM alone gives
    // no reason.
    const std::vector<Case> cases{
        {{}, need + " and neither is WAYLAND_DISPLAY."},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, need + " and neither is WAYLAND_DISPLAY."},
        {{{"DISPLAY", ":0"}}, std::nullopt},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt},
        {{{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", runtime.path()}}, std::nullopt},
        {{{"WAYLAND_DISPLAY", live}}, std::nullopt},
        {{{"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", runtime.path()}},
         need + " and WAYLAND_DISPLAY names " + (runtime / "wayland-9").string() +
             ", which is no socket."},
        {{{"WAYLAND_DISPLAY", "wayland-file"}, {"XDG_RUNTIME_DIR", runtime.path()}},
         need + " and WAYLAND_DISPLAY names " + (runtime / "wayland-file").string() +
             ", which is no socket."},
        {{{"WAYLAND_DISPLAY", "wayland-1"}},
         need + " and WAYLAND_DISPLAY (wayland-1) needs XDG_RUNTIME_DIR, which is not set."},
    };
    for (const Case& row : cases)
        EXPECT_EQ(missingDisplayReason(ProcessInformation(row.environment)), row.reason)
            << row.reason.value_or("a platform");
}

} // namespace
} // namespace lumra::test
