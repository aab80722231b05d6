#pragma once
// Sliders as assistive tools work them: a value set through the accessibility tree moves the
// knob as the user's drag does, so that the slider's action runs (Qt's own sets the value as
// code does, which the action does not follow).

class QAccessibleInterface;
class QObject;
class QString;

namespace platform::kit {

// The accessible of a slider; null for any other object.
QAccessibleInterface* sliderAccessible(const QString& className, QObject* object);

}  // namespace platform::kit
