#pragma once
// What every control of a layout shares: a tag, an action, key equivalents and the names
// that tests and assistive tools find it by.

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QProgressBar;
class QSlider;

namespace platform::kit {

using Action = std::function<void(QObject* sender)>;

void setTag(QObject* control, int tag);
// 0 when none was set.
int tag(const QObject* control);

// Calls `action` when the user works the control: a button click, a pop-up or matrix
// choice, Return or the end of editing in a text field, a slider let go, a menu item.
void setAction(QObject* control, Action action);

// `key` "\r" makes the button the default one (Return), "\x1b" its window's cancel button
// (Escape); any other key with `command` becomes Ctrl+key.
void setKeyEquivalent(QAbstractButton* button, const QString& key, bool command = true);
// The button marked with the "\x1b" key equivalent inside `window`, if any.
QAbstractButton* cancelButtonOf(const QWidget* window);

// objectName = outlet name; the accessible name is the visible title, else the name.
template <class T>
T* named(T* control, const QString& outletName, const QString& title = {}) {
    control->setObjectName(outletName);
    control->setAccessibleName(title.isEmpty() ? outletName : title);
    return control;
}

// Progress bars and sliders take the design's floating-point values.
void setIndeterminate(QProgressBar* bar, bool indeterminate);
void setDoubleValue(QProgressBar* bar, double value, double maxValue);
void setSliderSteps(QSlider* slider, int positions);  // 0 .. positions-1, one tick each

}  // namespace platform::kit
