// Symbol images by their system-symbol name ("checkmark.circle.fill"): the
// application's own SVG artwork, kept in a Qt resource (one file per name
// under src/qt/symbols/, picked up by the build) and rendered with QtSvg,
// once for each name, size, colour and scale: later calls share the image
// drawn first and allocate nothing. An unknown name gives no image.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace lumra {

bool hasSymbol(const QString& name);

// The symbol drawn into a transparent image of logicalSize (times
// devicePixelRatio device pixels), painted solid in color; a null image for
// an unknown name.
QImage symbolImage(const QString& name, const QSizeF& logicalSize, const QColor& color,
                   double devicePixelRatio = 1.0);
QPixmap symbolPixmap(const QString& name, const QSizeF& logicalSize, const QColor& color,
                     double devicePixelRatio = 1.0);

// Whether the application carries the named image asset ("MenuBarBrandIcon").
bool hasAsset(const QString& name);
// A named image asset of the application, in its own colours; a null image
// when there is none.
QImage assetImage(const QString& name, const QSizeF& logicalSize, double devicePixelRatio = 1.0);

// Tests: while on, drawing an image not drawn before throws std::bad_alloc,
// as a refused allocation does under memory pressure.
void failSymbolRendersForTesting(bool fail);

} // namespace lumra
