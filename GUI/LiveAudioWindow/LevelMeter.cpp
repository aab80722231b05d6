/*
 * Keeps one on/off flag per cell and paints the row from those flags, with icons where they are
 * set and plain colours where they are not.
 */
#include "GUI/LiveAudioWindow/LevelMeter.h"

#include <QPainter>

namespace gui {
namespace {

constexpr int kCellWidth = 12;
constexpr int kCellHeight = 14;
constexpr int kGap = 2;

}  // namespace

LevelMeter::LevelMeter(int columns, QWidget* parent) : QWidget(parent), lit_(columns, false) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LevelMeter::setImages(const QIcon& on, const QIcon& off) {
    on_ = on;
    off_ = off;
    update();
}

// A `lit` of 0 or less darkens the row and one past the last column lights it all, so callers need
// not clamp.
void LevelMeter::light(int lit) {
    for (int i = 0; i < numberOfColumns(); ++i)
        lit_[i] = i < lit;
    repaint();
}

int LevelMeter::litCells() const {
    int n = 0;
    for (bool cell : lit_)
        n += cell ? 1 : 0;
    return n;
}

QSize LevelMeter::sizeHint() const {
    // The last cell has no gap after it: 20 columns ask for 20 * 14 - 2 = 278 pixels.
    return {numberOfColumns() * (kCellWidth + kGap) - kGap, kCellHeight};
}

void LevelMeter::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    for (int i = 0; i < numberOfColumns(); ++i) {
        const QRect cell(i * (kCellWidth + kGap), 0, kCellWidth, kCellHeight);
        const QIcon& picture = lit_[i] ? on_ : off_;
        if (!picture.isNull())
            picture.paint(&painter, cell, Qt::AlignCenter,
                          isEnabled() ? QIcon::Normal : QIcon::Disabled);
        else
            painter.fillRect(cell, lit_[i] ? QColor(0x3c, 0xc8, 0x50) : QColor(0x44, 0x44, 0x44));
    }
}

}  // namespace gui
