/*
 * Paints the alternating stripes behind table rows. One widget fills itself with the colour of its
 * row's position and the other draws three fixed bands; both take their colours from stripeColor,
 * so they agree.
 */
#include "Platform/Kit/Widgets/Striped/StripedRows.h"

#include <QPainter>
#include <QPaintEvent>

namespace platform::kit {

namespace {
constexpr int kBands = 3;
}

QColor stripeColor(unsigned position) {
    return position % 2 == 0 ? QColor::fromRgbF(0.929f, 0.953f, 0.996f, 1.0f) : QColor(Qt::white);
}

NSMultipleCustomEntryView::NSMultipleCustomEntryView(QWidget* parent) : QWidget(parent) {}

void NSMultipleCustomEntryView::setCurrentColor(unsigned position) {
    currentColor_ = stripeColor(position);
    update();
}

void NSMultipleCustomEntryView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Until setCurrentColor is called the colour is invalid, and only the plain widget is drawn.
    if (!currentColor_.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), currentColor_);
}

NSMultipleCustomView::NSMultipleCustomView(QRect defaultRectSize, QWidget* parent)
    : QWidget(parent), defaultRectSize_(defaultRectSize) {}

void NSMultipleCustomView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    // The three bands, whatever is asked for; rows lie over them.
    QRect band(defaultRectSize_.topLeft(), defaultRectSize_.size());
    // A 100 by 20 frame at (0, 0) gives bands at y 0, 20 and 40: light, white, light.
    for (int i = 0; i < kBands; ++i) {
        painter.fillRect(band, stripeColor(static_cast<unsigned>(i)));
        band.translate(0, defaultRectSize_.height());
    }
}

}  // namespace platform::kit
