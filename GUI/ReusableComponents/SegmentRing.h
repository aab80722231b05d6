#pragma once
// The twelve-segment percentage ring of the burn progress views, and their centred texts.
// Views are drawn as flipped views (y grows downwards, like Qt's), so the design's angles
// and turns hold as they stand once the arcs go through the Kit's paint helpers.

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace gui {

// One 26-degree piece of the ring between radius 3 and 4, centred on the 270-degree
// direction (straight up in a flipped view), in unit coordinates around (0, 0).
QPainterPath createSegmentPath();

// Segments filled for a percentage: one per whole 8 %, none below 8, at most 12.
int filledSegments(int percentage);

// The twelve segments in `area`: centred, scaled to its smaller side; each stroked with line
// width 1, and the first filledSegments(percentage) of them, clockwise from the one just
// right of the top, also filled.
void drawSegmentRing(QPainter& painter, const QRectF& area, const QPainterPath& segment,
                     int percentage, const QColor& stroke, const QColor& fill);

// "42 %".
QString percentageText(int percentage);

// `text` with its box centred in `area`; nothing for an empty text.
void drawCentredText(QPainter& painter, const QRectF& area, const QString& text,
                     const QFont& font, const QColor& color);

// The bold system font of 12 points the views start with.
QFont boldSystemFont12();

}  // namespace gui
