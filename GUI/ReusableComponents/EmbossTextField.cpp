/*
 * Paints a field's text over a white copy of itself. A second, hidden field takes over this
 * field's frame, font, text and size on each paint, is rendered into a transparent image, and that
 * image goes down before the normal painting.
 */
#include "GUI/ReusableComponents/EmbossTextField.h"

#include <QImage>
#include <QPainter>

namespace gui {

EmbossTextField::EmbossTextField(QWidget* parent, bool editable)
    : platform::kit::TextField(parent, editable),
      shadow_(platform::kit::TextField::label(QString())) {
    QPalette white = shadow_->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        white.setColor(role, Qt::white);
    shadow_->setPalette(white);
    shadow_->setAttribute(Qt::WA_DontShowOnScreen);
}

EmbossTextField::~EmbossTextField() = default;

void EmbossTextField::paintEvent(QPaintEvent* event) {
    // The copy is laid out by the same code as the field itself, so it matches it exactly.
    shadow_->setFrame(hasFrame());
    shadow_->setFont(font());
    shadow_->setAlignment(alignment());
    shadow_->setTextMargins(textMargins());
    shadow_->setText(text());
    shadow_->setCursorPosition(cursorPosition());
    shadow_->resize(size());
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp: a 100 by 20 field at ratio 2 gets a 200 by 40 image.
    QImage copy(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    copy.setDevicePixelRatio(ratio);
    copy.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the image transparent around the text.
    shadow_->render(&copy, QPoint(), QRegion(), QWidget::DrawChildren);
    {
        // Scoped so this painter ends before the base class paints; Qt allows one active painter
        // per widget.
        QPainter painter(this);
        painter.drawImage(QPoint(-1, -1), copy);
    }
    platform::kit::TextField::paintEvent(event);
}

}  // namespace gui
