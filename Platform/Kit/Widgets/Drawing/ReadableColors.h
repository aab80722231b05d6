#pragma once
// Colours that carry a meaning in text (blue sizes, red imported names) and stay readable on
// light and dark palettes alike.

#include <QColor>
#include <QPalette>

namespace platform::kit {

// The contrast of two colours as the web's accessibility guidelines measure it: 1 (none) to 21
// (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// Text contrast enough for a body of text.
inline constexpr double kReadableContrast = 4.5;

// `wanted` itself when it reads well on `background`, else the same hue made darker (on a
// light background) or lighter (on a dark one) until it does: Qt::blue stays blue on a white
// list and becomes a light blue on a dark one.
QColor readableOn(const QColor& wanted, const QColor& background);

// `wanted` made readable on every row of a striped list of `palette`: the base colour and the
// alternate one behind every other row.
QColor readableOnRows(const QColor& wanted, const QPalette& palette);

}  // namespace platform::kit
