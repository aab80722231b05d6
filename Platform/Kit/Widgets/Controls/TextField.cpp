/*
 * Switches one line edit between an editable field and a label by changing its read-only flag,
 * frame, focus and background together. The read-only flag is the only record of which it is.
 */
#include "Platform/Kit/Widgets/Controls/TextField.h"

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

namespace platform::kit {

TextField::TextField(QWidget* parent, bool editable) : QLineEdit(parent) {
    setEditable(editable);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // A read-only line edit can finish editing too, so labels are kept from posting.
        if (isEditable())
            NotificationCenter::defaultCenter().post(kControlTextDidEndEditingNotification, this);
    });
}

TextField* TextField::label(const QString& text, QWidget* parent) {
    auto* field = new TextField(parent, false);
    field->setStringValue(text);
    return field;
}

void TextField::setEditable(bool editable) {
    setReadOnly(!editable);
    setFrame(editable);
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    setStyleSheet(editable ? QString() : QStringLiteral("background: transparent;"));
}

void TextField::setStringValue(const QString& value) {
    setText(value);
    // setText() leaves the cursor at the end, which would scroll a long value to its tail.
    setCursorPosition(0);
    if (!isEditable())
        setMinimumWidth(fontMetrics().horizontalAdvance(value) + 8);
}

}  // namespace platform::kit
