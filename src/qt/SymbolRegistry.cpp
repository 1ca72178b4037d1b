/*
 * Renders named SVG symbols, tinted in one colour, and assets, in their own colours, from Qt
 * resources into images at a logical size and device pixel ratio. Each result is kept in one
 * process-wide, mutex-guarded cache keyed by every input, so the same request returns the stored
 * image. Empty names, names containing a slash and ".." are refused before any resource lookup. A
 * test switch makes each render throw std::bad_alloc.
 */
#include "qt/SymbolRegistry.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <mutex>
#include <new>

namespace lumra {

namespace {

QString symbolPath(const QString& name) {
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}
QString assetPath(const QString& name) {
    return QStringLiteral(":/assets/%1.svg").arg(name);
}

bool isPlainName(const QString& name) {
    // A name such as "a/b" or ".." never reaches a resource path.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..");
}

bool failsRendersForTesting = false;

QImage render(const QString& path, const QSizeF& logicalSize, double devicePixelRatio) {
    // The negated comparison also catches a NaN ratio; a negative size gives a null image.
    if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio) || !logicalSize.isValid())
        return {};
    if (failsRendersForTesting)
        throw std::bad_alloc();
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // Rounded up to whole pixels and at least one: 16.5 at ratio 1.5 is 24.75, so 25; a zero width
    // gives 1.
    const QSize pixels(
        std::max(1, static_cast<int>(std::ceil(logicalSize.width() * devicePixelRatio))),
        std::max(1, static_cast<int>(std::ceil(logicalSize.height() * devicePixelRatio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    // Set after painting, so the artwork was drawn in device pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage tinted(QImage image, const QColor& color, double devicePixelRatio) {
    if (image.isNull())
        return image;
    // Only the artwork's shape keeps paint, in one solid colour.
    QPainter painter(&image);
    // SourceIn keeps each pixel's alpha from the artwork and replaces its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The image already carries its ratio, so the painter works in logical units: pixel size
    // divided by the ratio.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(image.size()) / devicePixelRatio), color);
    return image;
}

// What was drawn, by everything that decides the pixels; an asset keeps its
// own colours (rgba 0).
struct DrawnKey {
    bool isSymbol;
    QString name;
    QSizeF logicalSize;
    QRgb rgba;
    double devicePixelRatio;

    bool operator==(const DrawnKey& other) const {
        return isSymbol == other.isSymbol && name == other.name &&
               logicalSize == other.logicalSize && rgba == other.rgba &&
               devicePixelRatio == other.devicePixelRatio;
    }
};

// Hashes the same fields that equality compares.
size_t qHash(const DrawnKey& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.isSymbol, key.name, key.logicalSize.width(),
                      key.logicalSize.height(), key.rgba, key.devicePixelRatio);
}

// Every image drawn, kept: a repaint reads its symbols from here, allocating
// nothing, where parsing the artwork again allocated on every paint. The
// application draws a few dozen (name, size, colour, scale) combinations; a
// full cache starts again rather than grow without end. A null image (an
// unknown name) is kept too.
class DrawnImages {
public:
    static constexpr qsizetype capacity = 256;

    // The lock is released while drawing, so a slow render blocks no other lookup; two threads may
    // draw the same key, and the later insert replaces the earlier.
    template <class Draw> QImage find(const DrawnKey& key, Draw draw) {
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_images.constFind(key);
            if (found != m_images.constEnd())
                return *found;
        }
        QImage image = draw();
        std::lock_guard lock(m_mutex);
        // At 256 entries the whole cache is emptied before the new image goes in.
        if (m_images.size() >= capacity)
            m_images.clear();
        m_images.insert(key, image);
        return image;
    }

private:
    std::mutex m_mutex;
    QHash<DrawnKey, QImage> m_images;
};

DrawnImages& drawnImages() {
    // A function-local static, initialised once even when first called from several threads.
    static DrawnImages images;
    return images;
}

} // namespace

void failSymbolRendersForTesting(bool fail) {
    failsRendersForTesting = fail;
}

bool hasSymbol(const QString& name) {
    return isPlainName(name) && QFile::exists(symbolPath(name));
}

bool hasAsset(const QString& name) {
    return isPlainName(name) && QFile::exists(assetPath(name));
}

QImage symbolImage(const QString& name, const QSizeF& logicalSize, const QColor& color,
                   double devicePixelRatio) {
    const DrawnKey key{true, name, logicalSize, color.rgba(), devicePixelRatio};
    return drawnImages().find(key, [&] {
        // An unknown name is cached as a null image.
        if (!hasSymbol(name))
            return QImage();
        return tinted(render(symbolPath(name), logicalSize, devicePixelRatio), color,
                      devicePixelRatio);
    });
}

QPixmap symbolPixmap(const QString& name, const QSizeF& logicalSize, const QColor& color,
                     double devicePixelRatio) {
    // The pixmap is converted on each call; only the image is cached.
    return QPixmap::fromImage(symbolImage(name, logicalSize, color, devicePixelRatio));
}

QImage assetImage(const QString& name, const QSizeF& logicalSize, double devicePixelRatio) {
    // An rgba of 0 keeps asset keys apart from any tint.
    const DrawnKey key{false, name, logicalSize, 0, devicePixelRatio};
    return drawnImages().find(key, [&] {
        if (!hasAsset(name))
            return QImage();
        return render(assetPath(name), logicalSize, devicePixelRatio);
    });
}

} // namespace lumra
