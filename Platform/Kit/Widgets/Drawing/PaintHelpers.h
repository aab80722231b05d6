#pragma once
// Drawing as the design states it: flipped views measure y from the bottom edge, angles are
// degrees counter-clockwise from the positive x axis in that y-up space, and colours are
// stored as "#AARRGGBB".

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

namespace platform::kit {

// Between a view of `height` measured from the bottom and Qt's top-left origin (either way).
QPointF flippedPoint(QPointF point, qreal height);
QRectF flippedRect(const QRectF& rect, qreal height);
// Maps y-up drawing coordinates onto a widget of `height`; set it on the painter.
QTransform flippedTransform(qreal height);

// The point at `degrees` on the circle around `center`, in y-up coordinates.
QPointF pointOnCircle(QPointF center, qreal radius, qreal degrees);
// Adds an arc from `startDegrees` to `endDegrees` around `center` in y-up coordinates, going
// clockwise or counter-clockwise, joined to the path's current point by a line.
void appendArc(QPainterPath& path, QPointF center, qreal radius, qreal startDegrees,
               qreal endDegrees, bool clockwise);

// "#AARRGGBB" (or "#RRGGBB") as a colour; `fallback` when the text is no such colour.
QColor colorFromArgbString(const QString& text, const QColor& fallback = QColor());
QString argbStringFromColor(const QColor& color);

// `icon` drawn at the origin of a transparent image of `size`, as list rows show icons.
QIcon iconOfSize(const QIcon& icon, QSize size);
// The same, drawn once for each icon and size and then shared (main thread): lists show a few
// kinds of icon on many rows.
QIcon sharedIconOfSize(const QIcon& icon, QSize size);

}  // namespace platform::kit
