/*
 * Asks the X display for the device-pixel rectangle of the top-level window that embeds a widget.
 * It then converts that rectangle to logical pixels using every screen's geometry and scale.
 */
#include "qt/EmbeddingWindow.h"

#include "qt/ScreenFittedWindow.h"
#include "qt/X11Display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

namespace lumra {

std::optional<QRect> embeddingTopLevelGeometry(const QWidget& embedded) {
    const auto display = X11Display::ofApplication();
    // Checking WA_WState_Created first means winId() below never creates a native window for the
    // widget.
    if (!display || !embedded.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const auto device = display->embeddingTopLevel(embedded.winId());
    if (!device)
        return std::nullopt;
    // Device pixels to logical ones, about the corner of the monitor holding them.
    std::vector<ScaledMonitor> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.push_back({toScreenRect(screen->geometry()), screen->devicePixelRatio()});
    return toQRect(logicalFromDevice(*device, monitors));
}

} // namespace lumra
