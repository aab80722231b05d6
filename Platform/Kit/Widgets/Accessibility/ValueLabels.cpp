/*
 * Gives a captioned QLabel an accessible that is both a widget and a read-only text, with name,
 * value, length and substrings all drawn from one plain-text form of the label. That form is
 * worked out anew at each query, so no copy can go stale, but offsets hold only until the label's
 * text changes. The factory takes labels that already carry a caption; the renewal function drops
 * an accessible of another class made before the caption was set.
 */
#include "Platform/Kit/Widgets/Accessibility/ValueLabels.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>

#include <algorithm>

namespace platform::kit {
namespace {

class ValueLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ValueLabelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: {
                // A label whose caption was taken back again is read by its value, as Qt's.
                const QString caption = widget()->accessibleName();
                return caption.isEmpty() ? Value() : caption;
            }
            case QAccessible::Value:
                return Value();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The text interface is a second base and lies at another address than the first, so the
        // pointer must be converted before it becomes void*. A bare `this` would make the caller's
        // calls land in the wrong table.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The value as text: read only, nothing selected, no caret.
    QString text(int startOffset, int endOffset) const override {
        const QString value = Value();
        const int from = std::clamp(startOffset, 0, static_cast<int>(value.size()));
        // A negative end means the end of the value, and an end before the start gives an empty
        // text. With "Ready", (2, 99) is cut to 2..5 and gives "ady", while (4, 1) becomes 4..4.
        const int to = endOffset < 0 ? static_cast<int>(value.size())
                                     : std::clamp(endOffset, from, static_cast<int>(value.size()));
        return value.mid(from, to - from);
    }
    int characterCount() const override { return static_cast<int>(Value().size()); }
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

  private:
    QString Value() const {
        const auto* label = static_cast<const QLabel*>(object());
        const QString shown = label->text();
        // Offsets and lengths count what is shown, not the markup: "<b>3</b> files" is 7
        // characters long. For AutoText the choice is left to Qt's own guess.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown));
        return rich ? QTextDocumentFragment::fromHtml(shown).toPlainText() : shown;
    }
};

}  // namespace

QAccessibleInterface* valueLabelAccessible(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (label == nullptr || label->accessibleName().isEmpty())
        return nullptr;
    return new ValueLabelAccessible(label);
}

void renewLabelAccessible(QLabel* label) {
    // The query makes an accessible when there is none yet, so the caption must be set before this
    // call, or the factory would turn the label down again. One that is already a
    // ValueLabelAccessible is kept.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
    if (made != nullptr && dynamic_cast<ValueLabelAccessible*>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace platform::kit
