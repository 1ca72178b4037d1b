/*
 * Listens for mouse presses anywhere on the X display. start stores the callback and, on first
 * use, selects XInput raw button presses and installs this object as the application's native
 * event filter. nativeEventFilter picks out raw presses by the extension opcode and passes the
 * cursor position on. stop and the destructor undo both steps. A nonzero m_inputOpcode is what
 * marks the source as listening.
 */
#include "qt/DisplayPresses.h"

#include "base/DiagnosticLog.h"
#include "qt/X11Display.h"

#include <QCoreApplication>
#include <QCursor>

namespace lumra {

DisplayPresses::~DisplayPresses() {
    stop();
}

void DisplayPresses::start(std::function<void(QPoint)> onPress) {
    m_onPress = std::move(onPress);
    // While already listening, only the callback is replaced.
    if (m_inputOpcode != 0)
        return;
    const auto display = X11Display::ofApplication();
    // Without an X11 display the callback is kept but never called.
    if (!display)
        return;
    const int opcode = display->inputOpcode();
    if (opcode == 0 || !display->selectRawButtonPresses(true)) {
        LUMRA_LOG("display", "no XInput 2 raw presses: a press on a panel goes unseen");
        return;
    }
    m_inputOpcode = opcode;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

void DisplayPresses::stop() {
    // The callback is cleared even when nothing was selected, so no later event reaches it.
    m_onPress = {};
    if (m_inputOpcode == 0)
        return;
    m_inputOpcode = 0;
    // The application object may already be gone when the destructor stops the source.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
    if (const auto display = X11Display::ofApplication())
        display->selectRawButtonPresses(false);
}

bool DisplayPresses::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    const auto button = X11Display::rawButtonPress(eventType, message, m_inputOpcode);
    if (!button)
        return false;
    // 4 to 7 are the wheel's. A copy runs: the press may stop the source.
    if (*button >= 1 && *button <= 3 && m_onPress) {
        const auto onPress = m_onPress;
        // The position is read from QCursor rather than from the raw event.
        onPress(QCursor::pos());
    }
    // Every raw press is filtered out of Qt's handling, wheel buttons included.
    return true;
}

} // namespace lumra
