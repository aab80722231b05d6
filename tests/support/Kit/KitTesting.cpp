/*
 * Helpers for testing Qt windows: one serves the event loop until a condition holds, some are
 * guards that undo a global setting on leaving scope, and the rest inspect widgets. The inspecting
 * functions return their findings as a list of texts, empty when nothing was found, so a test can
 * print what is wrong. tabWalk drives the real focus with key presses, and its result is the input
 * of readingOrderProblems. They work on widgets and the event queue, so they belong on the main
 * thread with a QApplication alive.
 */
#include "tests/support/Kit/KitTesting.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <algorithm>

#include "Platform/Kit/Core/Threads/Timer.h"

namespace testsupport {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // The loop is served before the clock is read: a test that lost the processor past its
    // time still gets the events already posted.
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents() does not deliver deferred deletions, so without this line objects given
        // to deleteLater() would live on while a test waits for them to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The condition is asked once more, because the events just served may have met it.
        if (deadline.hasExpired())
            return done();
        // A short sleep leaves the processor to worker threads whose results the condition may
        // depend on.
        QThread::usleep(200);
    }
    return true;
}

NotificationRecorder::NotificationRecorder(std::vector<QString> names) {
    for (const QString& name : names) {
        platform::kit::NotificationCenter::defaultCenter().addObserver(
            this, name, nullptr,
            [this](const platform::kit::Notification& n) { received_.push_back(n); });
    }
}

// The callbacks capture `this`, so they must be unregistered before received_ is destroyed.
NotificationRecorder::~NotificationRecorder() {
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
}

int NotificationRecorder::count(const QString& name) const {
    return static_cast<int>(std::count_if(received_.begin(), received_.end(),
                                          [&](const auto& n) { return n.name == name; }));
}

// The old factor is read before the new one is set, so nested guards restore correctly when they
// end in reverse order.
ScopedTimeScale::ScopedTimeScale(double factor) : previous_(platform::kit::timeScale()) {
    platform::kit::setTimeScale(factor);
}

ScopedTimeScale::~ScopedTimeScale() {
    platform::kit::setTimeScale(previous_);
}

namespace {

// Roles a person reaches and must hear named.
bool NeedsName(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::Slider:
        case QAccessible::SpinBox:
        case QAccessible::ProgressBar:
        case QAccessible::PageTab:
        case QAccessible::PageTabList:
        case QAccessible::Table:
        case QAccessible::Tree:
        case QAccessible::List:
        case QAccessible::Window:
        case QAccessible::Dialog:
        case QAccessible::Graphic:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
            return true;
        default:
            return false;
    }
}

void CheckAccessible(const QWidget* widget, QStringList& problems) {
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    if (accessible == nullptr)
        return;
    const QString name = accessible->text(QAccessible::Name);
    const QString object = widget->objectName();
    const QString label =
        object.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : object;
    // An accessible name equal to the object name is an internal identifier that a screen reader
    // would speak aloud.
    if (!object.isEmpty() && name == object)
        problems << label + QStringLiteral(": the accessible name is the object name");
    // Qt's own pop-up windows (a pop-up button's list) are not ours to name.
    const bool qtPopUp = widget->isWindow() && qobject_cast<QComboBox*>(widget->parentWidget());
    // Counts as ours: a window that is not a combo box's pop-up, or a widget whose object name is
    // set and lacks Qt's "qt_" prefix. A control without an object name is therefore not reported
    // for a missing name.
    const bool ours =
        (widget->isWindow() && !qtPopUp) || (!object.isEmpty() && !object.startsWith(u"qt_"));
    // A window needs a name whatever its role; other widgets need one just for the roles listed in
    // NeedsName.
    if (ours && name.trimmed().isEmpty() && (widget->isWindow() || NeedsName(accessible->role())))
        problems << label + QStringLiteral(": no accessible name (role %1)")
                                .arg(static_cast<int>(accessible->role()));
}

}  // namespace

QStringList accessibilityProblems(const QWidget* root) {
    QStringList problems;
    CheckAccessible(root, problems);
    // findChildren() searches all levels but leaves out the root, which is why the root is checked
    // on its own above.
    for (const QWidget* widget : root->findChildren<QWidget*>())
        CheckAccessible(widget, problems);
    return problems;
}

QList<QWidget*> tabWalk(QWidget* window) {
    window->show();
    window->activateWindow();
    // The result is not checked: if activation times out, the walk goes on and may come back
    // empty.
    pumpUntil([window] { return QApplication::activeWindow() == window; });
    // From no focus, Tab enters the window at its first control.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    QTest::keyClick(window, Qt::Key_Tab);
    QList<QWidget*> walk;
    if (QApplication::focusWidget() == nullptr)
        return walk;
    walk << QApplication::focusWidget();
    // A table that moves among its cells on Tab takes many presses before it lets go.
    constexpr int kMostPresses = 2000;
    // Ends when focus is lost or returns to the first control. A press that leaves focus on the
    // same widget, as when moving between cells, adds nothing, so such a widget is not listed once
    // per cell.
    for (int press = 0; press < kMostPresses; ++press) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        if (next == nullptr || next == walk.front())
            break;
        if (next != focus)
            walk << next;
    }
    return walk;
}

QStringList readingOrderProblems(const QList<QWidget*>& walk, const QWidget* window) {
    // Brings each widget into the window's coordinates so that widgets with different parents
    // compare. mapTo() requires `window` to be an ancestor of the widget.
    auto place = [window](const QWidget* w) {
        return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    };
    auto name = [](const QWidget* w) {
        return w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName();
    };
    QStringList problems;
    for (qsizetype i = 1; i < walk.size(); ++i) {
        const QRect from = place(walk[i - 1]);
        const QRect to = place(walk[i]);
        // Two widgets share a row when their vertical spans overlap. QRect's bottom() is the last
        // pixel inside: with top 10 and height 20 it is 29, so a neighbour starting at 29 shares
        // the row and one starting at 30 does not.
        const bool sameRow = to.top() <= from.bottom() && from.top() <= to.bottom();
        // A step is a problem when it goes wholly above the previous widget, or wholly to its left
        // in the same row. Moving left to a lower row is the normal start of a new line.
        if (to.bottom() < from.top() || (sameRow && to.right() < from.left()))
            problems << name(walk[i - 1]) + QStringLiteral(" -> ") + name(walk[i]);
    }
    return problems;
}

QStringList mnemonicProblems(const QMenuBar* bar) {
    QStringList problems;
    auto check = [&problems](const QString& menu, const QList<QAction*>& items) {
        QSet<QKeySequence> seen;
        for (const QAction* item : items) {
            if (item->isSeparator())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(item->text());
            // An item without a mnemonic is reported too. Of two items sharing a key, the later
            // one is named.
            if (key.isEmpty() || seen.contains(key))
                problems << menu + QStringLiteral(": ") + item->text();
            seen.insert(key);
        }
    };
    check(QStringLiteral("menu bar"), bar->actions());
    // Goes one level down: a submenu's title is checked among its neighbours, but its own items
    // are not.
    for (const QAction* title : bar->actions()) {
        if (const QMenu* menu = title->menu())
            check(title->text(), menu->actions());
    }
    return problems;
}

// The resource path is taken from the current main bundle before this one replaces it, so other
// resources are still looked up in the same folder.
ScopedStringTables::ScopedStringTables()
    : bundle_(platform::kit::Bundle::main().resourcePath(), QString(), {}) {
    platform::kit::Bundle::setMain(&bundle_);
}

// Runs before bundle_ is destroyed, so the main bundle never points at a dead object.
ScopedStringTables::~ScopedStringTables() {
    platform::kit::Bundle::setMain(nullptr);
}

void ScopedStringTables::set(const QString& table, const QByteArray& text) {
    bundle_.setStringTable(table, platform::kit::StringTable::parse(text));
}

}  // namespace testsupport
