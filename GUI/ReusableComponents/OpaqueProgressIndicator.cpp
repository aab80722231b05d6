/*
 * Fills the area being repainted with light grey, then lets the stock progress bar paint over it.
 */
#include "GUI/ReusableComponents/OpaqueProgressIndicator.h"

#include <QPainter>
#include <QPaintEvent>

namespace gui {

OpaqueProgressIndicator::OpaqueProgressIndicator(QWidget* parent) : QProgressBar(parent) {
    // Qt no longer clears the background with this attribute, so paintEvent has to cover the area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor OpaqueProgressIndicator::groundColor() {
    return QColor(170, 170, 170);  // two thirds white: the platform's light grey
}

void OpaqueProgressIndicator::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), groundColor());
    }
    QProgressBar::paintEvent(event);
}

}  // namespace gui
