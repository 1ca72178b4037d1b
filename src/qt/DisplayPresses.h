// Mouse button presses anywhere on the X display, on other clients' windows
// and on panels that take no focus too, seen without taking them from
// where they land (XInput 2 raw events on the root window). Nothing where
// the platform is not X11 (Wayland, offscreen). Main thread.
#pragma once

#include <QAbstractNativeEventFilter>
#include <functional>

namespace lumra {

class DisplayPresses final : public QAbstractNativeEventFilter {
public:
    // onPress runs after each press of the left, middle or right button.
    explicit DisplayPresses(std::function<void()> onPress);
    ~DisplayPresses() override;
    DisplayPresses(const DisplayPresses&) = delete;
    DisplayPresses& operator=(const DisplayPresses&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> m_onPress;
    // The XInput extension's major opcode; 0 when not listening.
    int m_inputOpcode = 0;
};

} // namespace lumra
