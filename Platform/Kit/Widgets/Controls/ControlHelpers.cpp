/*
 * Gives Qt controls of different classes one way to carry a tag, run an action and answer a key.
 * Tags and marks are kept as dynamic properties on the control itself, so a control needs no
 * common base class. setAction() picks the signal that stands for a user's act, and
 * setKeyEquivalent() either marks a button as default or cancel, or gives it a shortcut that
 * KeyEquivalentFilter turns into a click. The remaining functions map step counts and fractions to
 * the integer ranges of sliders and progress bars.
 */
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcutEvent>
#include <QSlider>

#include <cmath>

#include "Platform/Kit/Widgets/Controls/ColorWell.h"
#include "Platform/Kit/Widgets/Controls/Matrix.h"

namespace platform::kit {
namespace {

constexpr const char* kTagProperty = "qm_tag";
constexpr const char* kCancelProperty = "qm_cancel";
// The bar counts in integers, so a fraction is shown to one part in 10000.
constexpr int kProgressSteps = 10000;

constexpr const char* kUserMovedProperty = "qm_userMoved";

// Only the user's moves count, not values set by code: a move is marked when the user acts
// and fires once the value has followed it.
void ConnectSlider(QSlider* slider, const std::function<void()>& fire) {
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [slider] {
        // The new position is known here; the value follows right after.
        slider->setProperty(kUserMovedProperty, slider->sliderPosition() != slider->value());
    });
    QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [slider, fire] {
        if (!slider->property(kUserMovedProperty).toBool())
            return;
        // Cleared before firing, so that a value the action itself sets on the slider does not
        // fire it again.
        slider->setProperty(kUserMovedProperty, false);
        fire();
    });
}

// A key equivalent clicks its button at the key, as a click would: the action reads the window
// as it is at the press, not a moment later as an animated click would, and the focus stays
// where the user left it.
class KeyEquivalentFilter final : public QObject {
  public:
    // The button is the filter's parent, so the filter lives as long as the button and the plain
    // pointer stays valid.
    explicit KeyEquivalentFilter(QAbstractButton* button) : QObject(button), button_(button) {
        setObjectName(QStringLiteral("qm_keyEquivalent"));
        button->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An ambiguous shortcut, one that several widgets claim, is left to the button's own
        // handling and clicks nothing here.
        if (watched != button_ || event->type() != QEvent::Shortcut ||
            static_cast<QShortcutEvent*>(event)->isAmbiguous())
            return false;
        if (button_->isEnabled())
            button_->click();
        // Swallowed even when the button is disabled. Passing it on would let the button's own
        // shortcut handling run after the click made here.
        return true;
    }

  private:
    QAbstractButton* button_;
};

void ClickAtTheKey(QAbstractButton* button) {
    if (button->findChild<KeyEquivalentFilter*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        new KeyEquivalentFilter(button);
}

Qt::Key FunctionKey(char16_t c) {
    switch (c) {
        case kDeleteCharacter:
            return Qt::Key_Backspace;
        case kDeleteFunctionKey:
            return Qt::Key_Delete;
        case kUpArrowFunctionKey:
            return Qt::Key_Up;
        case kDownArrowFunctionKey:
            return Qt::Key_Down;
        case kLeftArrowFunctionKey:
            return Qt::Key_Left;
        case kRightArrowFunctionKey:
            return Qt::Key_Right;
        case kHomeFunctionKey:
            return Qt::Key_Home;
        case kEndFunctionKey:
            return Qt::Key_End;
        case kPageUpFunctionKey:
            return Qt::Key_PageUp;
        case kPageDownFunctionKey:
            return Qt::Key_PageDown;
        default:
            break;
    }
    // F1 to F12 are consecutive in both numberings: 0xF708 is 4 past kF1FunctionKey and gives
    // Key_F1 + 4, which is F5. 0xF710 is 12 past it and falls through to Key_unknown.
    if (c >= kF1FunctionKey && c < kF1FunctionKey + 12)
        return static_cast<Qt::Key>(Qt::Key_F1 + (c - kF1FunctionKey));
    return Qt::Key_unknown;
}

}  // namespace

// Only the first character is looked up as a function key. Anything else is read by QKeySequence's
// own parser, so "s" becomes "S" and then Key_S.
QKeySequence keySequenceForKeyEquivalent(const QString& key, bool command) {
    if (key.isEmpty())
        return {};
    const char16_t character = key.front().unicode();
    Qt::Key code = FunctionKey(character);
    if (code == Qt::Key_unknown) {
        // The rest of the function-key block names keys we do not have.
        if (character >= 0xF700 && character <= 0xF8FF)
            return {};
        const QKeySequence plain(key.toUpper());
        if (plain.isEmpty())
            return {};
        // Takes the key alone; the only modifier in the result is the one `command` adds.
        code = plain[0].key();
    }
    return command ? QKeySequence(QKeyCombination(Qt::ControlModifier, code))
                   : QKeySequence(QKeyCombination(code));
}

void setTag(QObject* control, int tag) {
    control->setProperty(kTagProperty, tag);
}

int tag(const QObject* control) {
    return control->property(kTagProperty).toInt();
}

// Connects the action to the signal that the control's class sends for a user's act. The order of
// the tests matters: a ColorWell is a QAbstractButton too, and its click merely opens the dialog,
// so it must be caught before the button case. A ColorWell holds one action and a new one replaces
// it, while for the other classes each call adds a connection. An object of no listed class is
// left without an action.
void setAction(QObject* control, Action action) {
    // Copies the action before the ColorWell branch moves it away. The control is the context of
    // the connections, so they end with it and the captured pointer is not used after its death.
    auto fire = [control, action] { action(control); };
    if (auto* well = dynamic_cast<ColorWell*>(control))
        well->setChangeAction(std::move(action));
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        QObject::connect(button, &QAbstractButton::clicked, control, fire);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        QObject::connect(combo, &QComboBox::activated, control, fire);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        QObject::connect(edit, &QLineEdit::returnPressed, control, fire);
    else if (auto* slider = qobject_cast<QSlider*>(control))
        ConnectSlider(slider, fire);
    else if (auto* item = qobject_cast<QAction*>(control))
        QObject::connect(item, &QAction::triggered, control, fire);
    else if (auto* group = qobject_cast<QButtonGroup*>(control))
        QObject::connect(group, &QButtonGroup::idClicked, control, fire);
    else if (auto* matrix = dynamic_cast<Matrix*>(control))
        QObject::connect(matrix->group(), &QButtonGroup::idClicked, control, fire);
}

// Return and Escape get no shortcut here and `command` is ignored for them: the first sets Qt's
// default flag, and the second leaves a mark for cancelButtonOf() to find. Return has an effect
// only on a QPushButton, as other buttons have no default state.
void setKeyEquivalent(QAbstractButton* button, const QString& key, bool command) {
    if (key == QStringLiteral("\r")) {
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setDefault(true);
    } else if (key == QStringLiteral("\x1b")) {
        button->setProperty(kCancelProperty, true);
    } else {
        button->setShortcut(keySequenceForKeyEquivalent(key, command));
        ClickAtTheKey(button);
    }
}

void setKeyEquivalent(QAction* item, const QString& key, bool command) {
    item->setShortcut(keySequenceForKeyEquivalent(key, command));
}

// Searches children at any depth and gives the first marked button that is enabled, so a disabled
// cancel button is passed over.
QAbstractButton* cancelButtonOf(const QWidget* window) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->property(kCancelProperty).toBool() && button->isEnabled())
            return button;
    }
    return nullptr;
}

QPushButton* defaultButtonOf(const QWidget* window) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // findChildren() also descends into child windows such as sheets, so the button's own
        // window is compared as well.
        if (button->isDefault() && button->isVisible() && button->window() == window)
            return button;
    }
    return nullptr;
}

void setIndeterminate(QProgressBar* bar, bool indeterminate) {
    // A range of 0 to 0 is how QProgressBar is told to show a busy bar.
    bar->setRange(0, indeterminate ? 0 : kProgressSteps);
}

void setDoubleValue(QProgressBar* bar, double value, double maxValue) {
    // Brings the range back first, which also ends the busy state set by setIndeterminate().
    bar->setRange(0, kProgressSteps);
    // A maximum of zero or less counts as no progress, which avoids the division. For 1 of 3 the
    // part is 0.333 and the bar gets 3333; for 5 of 3 it is held at 1.0 and gets 10000.
    const double part = maxValue > 0 ? std::clamp(value / maxValue, 0.0, 1.0) : 0.0;
    bar->setValue(static_cast<int>(std::lround(part * kProgressSteps)));
}

void setSliderSteps(QSlider* slider, int positions) {
    // Five positions give 0 to 4. Zero or fewer give the single position 0 rather than an inverted
    // range.
    slider->setRange(0, std::max(positions - 1, 0));
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickInterval(1);
    slider->setTickPosition(QSlider::TicksBelow);
}

}  // namespace platform::kit
