#include "tests/support/Kit/KitTesting.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (deadline.hasExpired())
            return done();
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

NotificationRecorder::~NotificationRecorder() {
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
}

int NotificationRecorder::count(const QString& name) const {
    return static_cast<int>(std::count_if(received_.begin(), received_.end(),
                                          [&](const auto& n) { return n.name == name; }));
}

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
    if (!object.isEmpty() && name == object)
        problems << label + QStringLiteral(": the accessible name is the object name");
    // Qt's own pop-up windows (a pop-up button's list) are not ours to name.
    const bool qtPopUp = widget->isWindow() && qobject_cast<QComboBox*>(widget->parentWidget());
    const bool ours =
        (widget->isWindow() && !qtPopUp) || (!object.isEmpty() && !object.startsWith(u"qt_"));
    if (ours && name.trimmed().isEmpty() && (widget->isWindow() || NeedsName(accessible->role())))
        problems << label + QStringLiteral(": no accessible name (role %1)")
                                .arg(static_cast<int>(accessible->role()));
}

}  // namespace

QStringList accessibilityProblems(const QWidget* root) {
    QStringList problems;
    CheckAccessible(root, problems);
    for (const QWidget* widget : root->findChildren<QWidget*>())
        CheckAccessible(widget, problems);
    return problems;
}

ScopedStringTables::ScopedStringTables()
    : bundle_(platform::kit::Bundle::main().resourcePath(), QString(), {}) {
    platform::kit::Bundle::setMain(&bundle_);
}

ScopedStringTables::~ScopedStringTables() {
    platform::kit::Bundle::setMain(nullptr);
}

void ScopedStringTables::set(const QString& table, const QByteArray& text) {
    bundle_.setStringTable(table, platform::kit::StringTable::parse(text));
}

}  // namespace testsupport
