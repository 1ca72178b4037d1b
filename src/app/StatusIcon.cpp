#include "app/StatusIcon.h"

#include "qt/Palette.h"
#include "qt/QtText.h"
#include "qt/SymbolRegistry.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace lumra {

namespace {

// The brand image; else the application's icon; else the "wifi" symbol;
// else nothing (a blank canvas).
QImage baseImage(const StatusIconStyle& style, double devicePixelRatio, double side) {
    QImage brand =
        assetImage(QStringLiteral("MenuBarBrandIcon"), QSizeF(side, side), devicePixelRatio);
    if (!brand.isNull())
        return brand;
    const QIcon applicationIcon = QGuiApplication::windowIcon();
    if (!applicationIcon.isNull()) {
        const int whole = static_cast<int>(std::lround(side));
        QImage image = applicationIcon.pixmap(QSize(whole, whole), devicePixelRatio).toImage();
        if (!image.isNull())
            return image;
    }
    return symbolImage(qText(style.baseSymbolName), QSizeF(side, side), statusIconLabelColor(),
                       devicePixelRatio);
}

} // namespace

// Opaque, so the badge hides the brand image beneath it.
QColor statusIconLabelColor() {
    return QColor(235, 235, 240);
}

QColor statusIconOutlineColor() {
    return QColor(24, 24, 26);
}

QImage composeStatusIcon(const StatusIconStyle& style, double devicePixelRatio, double side) {
    using G = StatusIconGeometry;
    // Design points to logical pixels, the design fitted into the canvas.
    const double scale = side / G::canvasSide * G::fitScale;
    const double badgeSide = G::badgeSide * scale;
    const QColor badgeColor = style.tint ? statusColor(*style.tint) : statusIconLabelColor();
    const QImage badge = symbolImage(qText(style.badgeSymbolName), QSizeF(badgeSide, badgeSide),
                                     badgeColor, devicePixelRatio);
    if (badge.isNull())
        return {};

    const int pixels = static_cast<int>(std::lround(side * devicePixelRatio));
    QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(devicePixelRatio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double baseSide = G::canvasSide * scale;
    const QImage base = baseImage(style, devicePixelRatio, baseSide);
    if (!base.isNull())
        painter.drawImage(QRectF(0, 0, baseSide, baseSide), base);
    const QRectF badgeRect(G::badgeX * scale, G::badgeTopFromTop * scale, badgeSide, badgeSide);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(statusIconOutlineColor());
    const double ring = G::ringRadius * scale;
    painter.drawEllipse(badgeRect.center(), ring, ring);
    painter.drawImage(badgeRect, badge);
    painter.end();
    return canvas;
}

namespace {

class StatusIconEngine final : public QIconEngine {
public:
    explicit StatusIconEngine(StatusIconStyle style) : m_style(std::move(style)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const QPaintDevice* device = painter->device();
        const double ratio = device != nullptr ? device->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        const QImage image = composeStatusIcon(m_style, ratio, side);
        painter->drawImage(
            QPoint(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2),
            image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        return QPixmap::fromImage(composeStatusIcon(m_style, scale, side));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    QIconEngine* clone() const override { return new StatusIconEngine(m_style); }
    QString key() const override { return QStringLiteral("lumra.status"); }

private:
    const StatusIconStyle m_style;
};

} // namespace

QIcon statusIcon(const StatusIconStyle& style) {
    return QIcon(new StatusIconEngine(style));
}

} // namespace lumra
