#pragma once
// A progress bar on an opaque light-grey ground.

#include <QProgressBar>

namespace gui {

class OpaqueProgressIndicator : public QProgressBar {
  public:
    explicit OpaqueProgressIndicator(QWidget* parent = nullptr);
    static bool isOpaque() { return true; }
    static QColor groundColor();

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace gui
