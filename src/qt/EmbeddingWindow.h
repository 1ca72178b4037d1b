// Where the window another client embeds one of ours in lies on the X
// display: the top-level window holding it (the panel of a tray holding
// the status icon), in logical pixels. Nothing where the platform is not
// X11. Main thread.
#pragma once

#include <QRect>
#include <optional>

class QWidget;

namespace lumra {

// The top-level window (a child of the root) holding embedded's window;
// nothing when embedded has no native window, is itself top-level or the
// display does not answer.
std::optional<QRect> embeddingTopLevelGeometry(const QWidget& embedded);

} // namespace lumra
