#pragma once
// Controls as assistive tools work them, acting as a person's click or drag does: a tick box
// or radio button toggled through the accessibility tree is clicked, and a slider given a value
// has its knob moved, so that the control's action runs. (Qt's own only flips the mark or sets
// the value, as code does, and nothing that listens for the click or the move hears of it.)

class QAccessibleInterface;
class QObject;
class QString;

namespace platform::kit {

// The accessible of a tick box or radio button; null for any other object.
QAccessibleInterface* tickBoxAccessible(const QString& className, QObject* object);
// The accessible of a slider; null for any other object.
QAccessibleInterface* sliderAccessible(const QString& className, QObject* object);

}  // namespace platform::kit
