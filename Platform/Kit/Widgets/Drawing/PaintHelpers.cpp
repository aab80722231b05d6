/*
 * Converts between y-up drawing coordinates and Qt's y-down ones, builds arcs, reads and writes
 * colour strings, and renders icons at a fixed size. The functions keep no state except
 * sharedIconOfSize, which holds a static cache filled through iconOfSize.
 */
#include "Platform/Kit/Widgets/Drawing/PaintHelpers.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

#include <cmath>
#include <numbers>
#include <utility>

namespace platform::kit {

QPointF flippedPoint(QPointF point, qreal height) {
    return {point.x(), height - point.y()};
}

// The rectangle's far edge becomes its new origin: in a height of 100, y 10 with height 20 gives y
// 70.
QRectF flippedRect(const QRectF& rect, qreal height) {
    return {rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()};
}

QTransform flippedTransform(qreal height) {
    return QTransform(1, 0, 0, -1, 0, height);
}

QPointF pointOnCircle(QPointF center, qreal radius, qreal degrees) {
    const qreal radians = degrees * std::numbers::pi / 180.0;
    return {center.x() + radius * std::cos(radians), center.y() + radius * std::sin(radians)};
}

void appendArc(QPainterPath& path, QPointF center, qreal radius, qreal startDegrees,
               qreal endDegrees, bool clockwise) {
    // Brings the sweep to the sign of the wanted direction. From 350 to 10 degrees the difference
    // is -340: clockwise keeps it, counter-clockwise adds 360 and gets 20.
    qreal sweep = std::fmod(endDegrees - startDegrees, 360.0);
    if (clockwise) {
        if (sweep > 0)
            sweep -= 360.0;
    } else if (sweep < 0) {
        sweep += 360.0;
    }
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    // Qt's angles turn the other way, since its y axis grows downwards; here y grows upwards.
    const QPointF start = pointOnCircle(center, radius, startDegrees);
    if (path.elementCount() == 0)
        path.moveTo(start);
    else
        path.lineTo(start);
    path.arcTo(box, -startDegrees, -sweep);
}

QColor colorFromArgbString(const QString& text, const QColor& fallback) {
    // QColor alone also takes names such as "red" and shorter hex forms, so the pattern limits the
    // text to six or eight digits.
    static const QRegularExpression kArgb(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!kArgb.match(text).hasMatch())
        return fallback;
    QColor color(text);  // Qt reads "#AARRGGBB" in this order
    return color.isValid() ? color : fallback;
}

QString argbStringFromColor(const QColor& color) {
    return color.name(QColor::HexArgb).toUpper();
}

QIcon iconOfSize(const QIcon& icon, QSize size) {
    QPixmap canvas(size);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // QIcon may return a pixmap smaller than asked for; it then sits at the top left and the rest
    // stays transparent.
    painter.drawPixmap(0, 0, icon.pixmap(size));
    painter.end();
    return QIcon(canvas);
}

QIcon sharedIconOfSize(const QIcon& icon, QSize size) {
    static QHash<std::pair<qint64, std::pair<int, int>>, QIcon> sized;
    // Copies of one icon share a cache key and so an entry. Entries are not removed, so the cache
    // grows with each new icon and size.
    const auto key = std::make_pair(icon.cacheKey(), std::make_pair(size.width(), size.height()));
    const auto known = sized.constFind(key);
    if (known != sized.constEnd())
        return *known;
    return sized.insert(key, iconOfSize(icon, size)).value();
}

}  // namespace platform::kit
