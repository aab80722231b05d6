/*
 * Paints its colour over a push button and lets a click open a colour dialog. The dialog's choice
 * arrives through chooseColor(), which stores the colour and then runs the action, while
 * setColor() only stores and repaints.
 */
#include "Platform/Kit/Widgets/Controls/ColorWell.h"

#include <QColorDialog>
#include <QPainter>

namespace platform::kit {
ColorWell::ColorWell(QWidget* parent) : QPushButton(parent) {
    setMinimumSize(44, 24);
    connect(this, &QPushButton::clicked, this, &ColorWell::OpenDialog);
}

void ColorWell::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ColorWell::chooseColor(const QColor& color) {
    setColor(color);
    if (action_)
        action_(this);
}

void ColorWell::OpenDialog() {
    // A second click while the dialog is up opens no other. The dialog deletes itself on closing,
    // which clears this QPointer.
    if (dialog_ != nullptr)
        return;
    dialog_ = new QColorDialog(color_, window());
    dialog_->setOption(QColorDialog::DontUseNativeDialog, true);
    dialog_->setOption(QColorDialog::ShowAlphaChannel, true);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &QColorDialog::colorSelected, this, &ColorWell::chooseColor);
    dialog_->open();
}

void ColorWell::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter painter(this);
    const QRect swatch = rect().adjusted(6, 5, -6, -5);
    painter.fillRect(swatch, color_);
    painter.setPen(palette().color(QPalette::Dark));
    // One pixel less each way, as drawRect() draws its right and bottom lines outside the given
    // size.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

}  // namespace platform::kit
