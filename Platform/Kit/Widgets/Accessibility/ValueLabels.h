#pragma once
// A label that shows a value beside its caption (a status line, a count): assistive tools
// read the caption as its name and the value as its text, as a person reads the window.
// A label is one when it carries an accessible name (the caption) of its own.

class QAccessibleInterface;
class QLabel;
class QObject;
class QString;

namespace platform::kit {

// The accessible of a value label; null for any other object (Qt's own is used then).
QAccessibleInterface* valueLabelAccessible(const QString& className, QObject* object);
// For a label just given its caption: an accessible made before (setting a label's text makes
// one while tools listen) is dropped, so that the next one asked for is the value label's.
void renewLabelAccessible(QLabel* label);

}  // namespace platform::kit
