#pragma once
// The Tab order of a window as a person reads it: rows from top to bottom, each row from left
// to right, whatever order the widgets were made in.

#include <QList>

class QWidget;

namespace platform::kit {

// The widgets of `window` that Tab reaches (not those of its sheets and other windows), shown
// ones only, in reading order: rows from the top, each from left to right, and widgets one
// above another in a row (a column of buttons beside a tall list) from the top. A widget
// shares a row when it starts in the upper half of the row's first widget or its middle lies
// within the row.
QList<QWidget*> tabStopsInReadingOrder(QWidget* window);

// Chains the window's Tab order so.
void orderTabsByLayout(QWidget* window);

}  // namespace platform::kit
