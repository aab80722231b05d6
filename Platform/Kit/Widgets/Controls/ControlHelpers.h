#pragma once
// What every control of a layout shares: a tag, an action, key equivalents and the names
// that tests and assistive tools find it by.

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <type_traits>

#include "Platform/Kit/Widgets/Accessibility/ValueLabels.h"

class QAbstractButton;
class QAction;
class QKeySequence;
class QProgressBar;
class QPushButton;
class QSlider;

namespace platform::kit {

using Action = std::function<void(QObject* sender)>;

void setTag(QObject* control, int tag);
// 0 when none was set.
int tag(const QObject* control);

// Calls `action` when the user works the control: a button click, a pop-up or matrix
// choice, Return or the end of editing in a text field, a slider let go, a menu item.
void setAction(QObject* control, Action action);

// The design's function-key characters: Delete (U+007F, the Backspace key), Forward Delete
// (U+F728), the arrows (U+F700-U+F703), F1-F12 (U+F704-U+F70F), Home (U+F729), End (U+F72B),
// Page Up and Page Down (U+F72C, U+F72D).
inline constexpr char16_t kDeleteCharacter = 0x007F;
inline constexpr char16_t kUpArrowFunctionKey = 0xF700;
inline constexpr char16_t kDownArrowFunctionKey = 0xF701;
inline constexpr char16_t kLeftArrowFunctionKey = 0xF702;
inline constexpr char16_t kRightArrowFunctionKey = 0xF703;
inline constexpr char16_t kF1FunctionKey = 0xF704;  // F2 .. F12 follow
inline constexpr char16_t kDeleteFunctionKey = 0xF728;
inline constexpr char16_t kHomeFunctionKey = 0xF729;
inline constexpr char16_t kEndFunctionKey = 0xF72B;
inline constexpr char16_t kPageUpFunctionKey = 0xF72C;
inline constexpr char16_t kPageDownFunctionKey = 0xF72D;

// The shortcut of key equivalent `key` (one character, possibly a function-key character);
// with `command` it takes Ctrl. Empty for an empty key.
QKeySequence keySequenceForKeyEquivalent(const QString& key, bool command);

// `key` "\r" makes the button the default one (Return), "\x1b" its window's cancel button
// (Escape); any other key becomes the shortcut above.
void setKeyEquivalent(QAbstractButton* button, const QString& key, bool command = true);
void setKeyEquivalent(QAction* item, const QString& key, bool command = true);
// The button marked with the "\x1b" key equivalent inside `window`, if any.
QAbstractButton* cancelButtonOf(const QWidget* window);
// The shown default button ("\r" key equivalent) of the window itself, not of its sheets.
QPushButton* defaultButtonOf(const QWidget* window);

// objectName = outlet name, for code. The accessible name, for people, is `title` when given
// (a field's label, an image-only control's localized title), else what the control shows:
// its text or its window's title. An outlet name never reaches the accessibility tree.
// A label given a title shows a value beside that caption (see ValueLabels.h).
template <class T>
T* named(T* control, const QString& outletName, const QString& title = {}) {
    control->setObjectName(outletName);
    if (!title.isEmpty()) {
        control->setAccessibleName(title);
        if constexpr (std::is_base_of_v<QLabel, T>)
            renewLabelAccessible(control);
    }
    return control;
}

// Progress bars and sliders take the design's floating-point values.
void setIndeterminate(QProgressBar* bar, bool indeterminate);
void setDoubleValue(QProgressBar* bar, double value, double maxValue);
void setSliderSteps(QSlider* slider, int positions);  // 0 .. positions-1, one tick each

}  // namespace platform::kit
