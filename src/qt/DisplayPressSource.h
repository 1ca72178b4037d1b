// Mouse button presses anywhere on the display, on other clients' windows
// and on panels that take no focus too, seen without taking them from where
// they land: what closes the popover on a press outside the application.
// The application's source watches the X server (DisplayPresses); tests
// press by hand. Main thread.
#pragma once

#include <QPoint>
#include <functional>

namespace lumra {

class DisplayPressSource {
public:
    virtual ~DisplayPressSource() = default;

    // From now on onPress runs after each press of the left, middle or right
    // button, with where the pointer is (logical pixels); it replaces any
    // earlier one.
    virtual void start(std::function<void(QPoint)> onPress) = 0;
    // No more calls until the next start.
    virtual void stop() = 0;
};

} // namespace lumra
