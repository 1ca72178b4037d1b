// Qt ends the process with a fatal message, and an abort, when no platform
// plugin starts (an X server that is gone, a Wayland socket without Qt's
// Wayland platform, a QT_QPA_PLATFORM that names none). While a guard lives
// Qt's messages are held back, and a fatal one ends the process with status
// 1 and the guard's own line instead; when the guard goes, the held
// messages are passed on as they came. One guard at a time, on the main
// thread, around the construction of the application object.
#pragma once

#include <string>

namespace lumra {

class PlatformStartGuard {
public:
    explicit PlatformStartGuard(std::string failureLine);
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

} // namespace lumra
