#pragma once
// A colour swatch button; a click opens a non-native colour dialog (not blocking), and a
// chosen colour calls the action set with setAction().

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace platform::kit {

class ColorWell : public QPushButton {
  public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // The dialog while it is open; null otherwise.
    QColorDialog* openDialog() const { return dialog_; }
    // Sets the colour as the user's choice: the action runs.
    void chooseColor(const QColor& color);
    // What setAction() installs: called with the well after the user chose a colour.
    void setChangeAction(std::function<void(QObject*)> action) { action_ = std::move(action); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void OpenDialog();
    QColor color_ = Qt::white;
    QPointer<QColorDialog> dialog_;
    std::function<void(QObject*)> action_;
};

}  // namespace platform::kit
