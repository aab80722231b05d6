// Striped rows: the container's three bands behind its rows and each row in its stripe colour.

#include <gtest/gtest.h>

#include <QImage>

#include "Platform/Kit/Widgets/Striped/StripedRows.h"

namespace stripedrowstest {

using namespace platform::kit;

constexpr int kRowWidth = 120;
constexpr int kRowHeight = 20;
const QColor kLight = QColor::fromRgbF(0.929f, 0.953f, 0.996f);

// Pixels hold 8 bits a channel: compared as RGB.
QRgb PixelAt(const QImage& image, int y) {
    // Sampling at mid width, x = 60, keeps clear of the left and right edges.
    return image.pixelColor(kRowWidth / 2, y).rgb();
}

TEST(StripedRows, EvenPositionsAreLightAndOddOnesWhite) {
    EXPECT_EQ(stripeColor(0), kLight);
    EXPECT_EQ(stripeColor(1), QColor(Qt::white));
    EXPECT_EQ(stripeColor(2), kLight);
    EXPECT_EQ(stripeColor(7), QColor(Qt::white));
}

TEST(StripedRows, OneRowInAThreeRowContainerRunsTheStripesOnBelowIt) {
    // The container is built at one row's size and then stretched to three, so the 40 pixels below
    // the single row have to be painted by the container itself.
    NSMultipleCustomView container(QRect(0, 0, kRowWidth, kRowHeight));
    container.setGeometry(0, 0, kRowWidth, 3 * kRowHeight);
    auto* row = new NSMultipleCustomEntryView(&container);
    // A new row has no valid colour until setCurrentColor gives it one.
    EXPECT_FALSE(row->currentColor().isValid());
    row->setGeometry(0, 0, kRowWidth, kRowHeight);
    row->setCurrentColor(0);
    const QImage image = container.grab().toImage();
    ASSERT_EQ(image.height(), 3 * kRowHeight);
    // The samples fall mid-stripe, at y = 10, 30 and 50: the first on the row, the other two on
    // the bare container.
    EXPECT_EQ(PixelAt(image, kRowHeight / 2), kLight.rgb());
    EXPECT_EQ(PixelAt(image, kRowHeight + kRowHeight / 2), QColor(Qt::white).rgb());
    EXPECT_EQ(PixelAt(image, 2 * kRowHeight + kRowHeight / 2), kLight.rgb());
}

TEST(StripedRows, RowsBeyondTheBandsKeepTheAlternation) {
    NSMultipleCustomView container(QRect(0, 0, kRowWidth, kRowHeight));
    container.setGeometry(0, 0, kRowWidth, 5 * kRowHeight);
    // Five rows outrun the three bands: rows 3 and 4, at y = 60 and 80, must bring their own
    // colour, white and then light.
    for (int i = 0; i < 5; ++i) {
        auto* row = new NSMultipleCustomEntryView(&container);
        row->setGeometry(0, i * kRowHeight, kRowWidth, kRowHeight);
        row->setCurrentColor(static_cast<unsigned>(i));
    }
    const QImage image = container.grab().toImage();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PixelAt(image, i * kRowHeight + kRowHeight / 2),
                  (i % 2 == 0 ? kLight : QColor(Qt::white)).rgb())
            << i;
}

}  // namespace stripedrowstest
