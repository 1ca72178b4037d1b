// The presses on the whole display as the X server reports them (XInput 2
// raw events on the root window), selected only between start and stop.
// Nothing where the platform is not X11 (Wayland, offscreen). Main thread.
#pragma once

#include "qt/DisplayPressSource.h"

#include <QAbstractNativeEventFilter>

namespace lumra {

class DisplayPresses final : public DisplayPressSource, public QAbstractNativeEventFilter {
public:
    DisplayPresses() = default;
    ~DisplayPresses() override;
    DisplayPresses(const DisplayPresses&) = delete;
    DisplayPresses& operator=(const DisplayPresses&) = delete;

    void start(std::function<void(QPoint)> onPress) override;
    void stop() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void(QPoint)> m_onPress;
    // The XInput extension's major opcode; 0 when not listening.
    int m_inputOpcode = 0;
};

} // namespace lumra
