// The status item's image: the brand image with the health badge in its
// lower-right corner, designed on 18 x 18 points and drawn on the device
// pixel grid of the size and ratio the tray asks for, in its own colours
// (never recoloured by the tray). The brand's Wi-Fi glyph is light inside
// halftone inside a dark outline and the badge sits on a dark ring that
// also fills its glyph, so both read on light and dark panels alike. Main
// thread.
#pragma once

#include "app/StatusIconStyle.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

namespace lumra {

// The colour a badge takes without a tint: the label colour of the dark
// panels trays sit on (light, opaque).
QColor statusIconLabelColor();
// The ring around the badge and the colour of its glyph, and the outline of
// the Wi-Fi glyph (dark, opaque).
QColor statusIconOutlineColor();
// The Wi-Fi glyph's core (light) and the halftone between it and the
// outline: the grey as far in contrast from the one as from the other, so
// it reads on dark and light panels alike.
QColor statusIconGlyphColor();
QColor statusIconHalftoneColor();

// The composed image, side x side logical pixels at devicePixelRatio (the
// design laid on that many device pixels, statusIconPixels); a null image
// when the badge symbol does not exist.
QImage composeStatusIcon(const StatusIconStyle& style, double devicePixelRatio = 1.0,
                         double side = StatusIconGeometry::canvasSide);

// An icon that composes the image anew for each size and ratio it is asked
// for, square and centred in the rectangle it is painted into: crisp at
// every panel size and scale. It offers 16 to 64 pixels to hosts that take
// a list of sizes (StatusNotifierItem).
QIcon statusIcon(const StatusIconStyle& style);

} // namespace lumra
