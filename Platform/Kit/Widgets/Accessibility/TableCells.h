#pragma once
// A table as assistive tools see it: Qt's own table, whose cells also say when they are drawn
// disabled (their item flags lack "enabled"), which Qt's cells never do. A tick box a person
// cannot use must not read as one they can. Rows chosen whole are counted and listed from the
// selection's runs, not index by index.

class QAbstractItemView;
class QAccessibleInterface;
class QObject;
class QString;

namespace platform::kit {

// The accessible of a table view of the kit; null for any other object.
QAccessibleInterface* tableAccessible(const QString& className, QObject* object);
// The same over any item view whose rows are its root's children; null for no view.
QAccessibleInterface* itemViewAccessible(QAbstractItemView* view);

}  // namespace platform::kit
