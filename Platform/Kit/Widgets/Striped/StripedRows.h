#pragma once
// Rows on alternating stripes: a row's own view painted in the stripe colour of its position,
// and the container that holds the rows top down (row 0 at the top) and paints the stripes
// of three rows behind them, so a short list still reads as a striped table.

#include <QColor>
#include <QRect>
#include <QWidget>

namespace platform::kit {

// Even positions (0 too) light blue-grey, odd ones white.
QColor stripeColor(unsigned position);

class NSMultipleCustomEntryView : public QWidget {
  public:
    explicit NSMultipleCustomEntryView(QWidget* parent = nullptr);
    // The stripe colour of `position` becomes the background.
    void setCurrentColor(unsigned position);
    // Invalid until a colour is set.
    QColor currentColor() const { return currentColor_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor currentColor_;
};

class NSMultipleCustomView : public QWidget {
  public:
    // `defaultRectSize`: the frame of one freshly made row.
    explicit NSMultipleCustomView(QRect defaultRectSize, QWidget* parent = nullptr);
    QRect defaultRectSize() const { return defaultRectSize_; }
    // The container is drawn top down: y grows downward, row 0 at the top.
    static constexpr bool isFlipped() { return true; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect defaultRectSize_;
};

}  // namespace platform::kit
