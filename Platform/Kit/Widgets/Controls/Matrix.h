#pragma once
// A column of radio buttons chosen by row or tag.

#include <QButtonGroup>
#include <QRadioButton>
#include <QWidget>

namespace platform::kit {

class Matrix : public QWidget {
  public:
    explicit Matrix(QWidget* parent = nullptr);

    QRadioButton* addCell(const QString& title, int tag);
    QRadioButton* cellAtRow(int row) const;
    int numberOfRows() const { return static_cast<int>(group_.buttons().size()); }

    // -1 when no cell is on.
    int selectedRow() const;
    int selectedTag() const;
    void selectCellAtRow(int row);
    bool selectCellWithTag(int tag);

    // The group that reports a user's choice (setAction connects to it).
    QButtonGroup* group() { return &group_; }

  private:
    QButtonGroup group_;
};

}  // namespace platform::kit
