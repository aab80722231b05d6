#pragma once
// Tick boxes and radio buttons as assistive tools work them: their toggle is a click, so that
// the control's action runs as it does for a person's click (Qt's own toggle only flips the
// mark, and nothing that listens for the click hears of it).

class QAccessibleInterface;
class QObject;
class QString;

namespace platform::kit {

// The accessible of a tick box or radio button; null for any other object.
QAccessibleInterface* tickBoxAccessible(const QString& className, QObject* object);

}  // namespace platform::kit
