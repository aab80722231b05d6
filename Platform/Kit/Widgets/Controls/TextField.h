#pragma once
// A text field that is either a label or an editable field; the end of an edit posts
// kControlTextDidEndEditingNotification with the field as object.

#include <QLineEdit>

namespace platform::kit {

inline const QString kControlTextDidEndEditingNotification =
    QStringLiteral("ControlTextDidEndEditingNotification");

class TextField : public QLineEdit {
  public:
    explicit TextField(QWidget* parent = nullptr, bool editable = true);
    // A label: no frame, no background, not editable, still selectable.
    static TextField* label(const QString& text, QWidget* parent = nullptr);

    void setEditable(bool editable);
    bool isEditable() const { return !isReadOnly(); }
    QString stringValue() const { return text(); }
    void setStringValue(const QString& value);
    int intValue() const { return text().trimmed().toInt(); }
    void setIntValue(int value) { setStringValue(QString::number(value)); }
};

}  // namespace platform::kit
