#include "qt/EmbeddingWindow.h"

#include "qt/ScreenFittedWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace lumra {

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

} // namespace

std::optional<QRect> embeddingTopLevelGeometry(const QWidget& embedded) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || !embedded.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    auto window = static_cast<xcb_window_t>(embedded.winId());
    bool embeddedElsewhere = false;
    // Up the tree to the root's child; a tray nests its icons a few deep.
    for (int depth = 0; depth < 32; ++depth) {
        const auto tree =
            owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            break;
        window = tree->parent;
        embeddedElsewhere = true;
    }
    if (!embeddedElsewhere)
        return std::nullopt;
    const auto geometry =
        owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return std::nullopt;
    // Device pixels to logical ones, about the corner of the monitor holding them.
    std::vector<ScaledMonitor> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.push_back({toScreenRect(screen->geometry()), screen->devicePixelRatio()});
    return toQRect(
        logicalFromDevice({geometry->x, geometry->y, geometry->width, geometry->height}, monitors));
}

} // namespace lumra
