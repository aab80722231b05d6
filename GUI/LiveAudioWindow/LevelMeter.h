#pragma once
// A level meter: one row of cells, each showing the lit or the dark picture.

#include <QIcon>
#include <QWidget>

#include <vector>

namespace gui {

class LevelMeter : public QWidget {
  public:
    LevelMeter(int columns, QWidget* parent = nullptr);

    int numberOfColumns() const { return static_cast<int>(lit_.size()); }
    void setImages(const QIcon& on, const QIcon& off);
    // Cells below `lit` show the lit picture, the others the dark one; redrawn at once.
    void light(int lit);
    int litCells() const;
    bool isCellLit(int column) const { return lit_.at(column); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<bool> lit_;
    QIcon on_;
    QIcon off_;
};

}  // namespace gui
