/*
 * Draws a percentage as a ring of separate segments and centres text in a rectangle. One segment
 * is built in unit coordinates, then scaled, turned and moved into place twelve times. The
 * painter's state is saved and restored around each drawing, so callers keep their pen and font.
 */
#include "GUI/ReusableComponents/SegmentRing.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>

#include "Platform/Kit/Widgets/Drawing/PaintHelpers.h"

namespace gui {
namespace {

constexpr int kSegments = 12;
// Twelve segments of 8 % make 96, so the ring is already full at 96 %.
constexpr int kPercentPerSegment = 8;

}  // namespace

QPainterPath createSegmentPath() {
    using platform::kit::appendArc;
    QPainterPath path;
    const QPointF centre(0, 0);
    // The arc covers 26 of the 30 degrees a segment has, which leaves a 4-degree gap to the next.
    appendArc(path, centre, 4, 257, 283, false);
    appendArc(path, centre, 3, 283, 257, true);
    appendArc(path, centre, 4, 257, 258, false);
    path.closeSubpath();
    return path;
}

int filledSegments(int percentage) {
    // Integer division drops the remainder: 50 gives 6, 7 gives 0. The clamp covers percentages
    // below 0 or above 100.
    return std::clamp(percentage / kPercentPerSegment, 0, kSegments);
}

void drawSegmentRing(QPainter& painter, const QRectF& area, const QPainterPath& segment,
                     int percentage, const QColor& stroke, const QColor& fill) {
    const QPointF centre = area.center();
    // The unit ring has an outer radius of 4, so it is 8 across: an 80 by 40 area gives scale 5
    // and a radius of 20.
    const qreal scale = std::min(area.width(), area.height()) / 8;
    int toFill = filledSegments(percentage);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(stroke, 1));
    for (int i = 0; i < kSegments; ++i) {
        QTransform place;
        place.translate(centre.x(), centre.y());
        place.rotate(30.0 * (i + 1));
        place.scale(scale, scale);
        // The path is transformed, not the painter, so the outline keeps its width at any scale.
        const QPainterPath placed = place.map(segment);
        painter.strokePath(placed, painter.pen());
        if (toFill > 0) {
            painter.fillPath(placed, fill);
            --toFill;
        }
    }
    painter.restore();
}

QString percentageText(int percentage) {
    return QStringLiteral("%1 %").arg(percentage);
}

void drawCentredText(QPainter& painter, const QRectF& area, const QString& text,
                     const QFont& font, const QColor& color) {
    if (text.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    // Text wider than the area gets a negative offset and sticks out equally on both sides.
    const QPointF origin(area.x() + (area.width() - size.width()) / 2,
                         area.y() + (area.height() - size.height()) / 2);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(origin, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text);
    painter.restore();
}

QFont boldSystemFont12() {
    QFont font = QApplication::font();
    font.setPointSize(12);
    font.setBold(true);
    return font;
}

}  // namespace gui
