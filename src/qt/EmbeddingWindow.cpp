#include "qt/EmbeddingWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cmath>
#include <cstdlib>
#include <memory>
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
    // Device pixels to logical ones (a scale factor set for the application).
    const QScreen* screen = embedded.screen();
    const double ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    const auto logical = [ratio](int value) {
        return static_cast<int>(std::lround(value / ratio));
    };
    return QRect(logical(geometry->x), logical(geometry->y), logical(geometry->width),
                 logical(geometry->height));
}

} // namespace lumra
