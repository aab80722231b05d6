#pragma once
// Helpers of the Kit's tests. Their main() (KitTestMain.cpp) makes one offscreen application
// object with HOME and the XDG folders in a scratch folder.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <filesystem>
#include <functional>

class QMenuBar;
class QWidget;
#include <vector>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Bundle.h"

namespace testsupport {

// A path as the Kit takes it.
inline QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Serves the event loop, at least once, until `done` holds; false when `timeoutMs` passed
// first. The time-out only keeps a broken test from hanging, so it is generous enough for a
// busy machine; no test asserts a duration.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// Records every post of the given names on the default centre while it lives.
class NotificationRecorder {
  public:
    explicit NotificationRecorder(std::vector<QString> names);
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    const std::vector<platform::kit::Notification>& received() const { return received_; }
    int count(const QString& name) const;

  private:
    std::vector<platform::kit::Notification> received_;
};

// Runs timers and sleeps at `factor` of their time until the guard leaves scope.
class ScopedTimeScale {
  public:
    explicit ScopedTimeScale(double factor);
    ~ScopedTimeScale();
    ScopedTimeScale(const ScopedTimeScale&) = delete;
    ScopedTimeScale& operator=(const ScopedTimeScale&) = delete;

  private:
    double previous_;
};

// What a screen reader would miss under `root` (itself, its descendants and their windows):
// each control, view or window of ours (an objectName not starting with "qt_") without an
// accessible name, and each widget whose accessible name is its object name, as
// "objectName: problem".
QStringList accessibilityProblems(const QWidget* root);

// The widgets that take the focus as a person presses Tab in `window` (shown and made active
// first), from the first one round until the focus comes back to it.
QList<QWidget*> tabWalk(QWidget* window);

// Each step of `walk` that goes back against the reading order of `window`: to a widget wholly
// above the one before, or wholly left of it in the same row; as "from -> to" by accessible
// names (object names where a widget has none).
QStringList readingOrderProblems(const QList<QWidget*>& walk, const QWidget* window);

// Each menu of `bar` (and the bar itself) where an item has no Alt mnemonic or shares one with
// another item, as "menu: item".
QStringList mnemonicProblems(const QMenuBar* bar);

// While it lives, Bundle::main() serves the tables set here from memory and every other
// table as before, so a test can give the texts it checks without touching the program.
class ScopedStringTables {
  public:
    ScopedStringTables();
    ~ScopedStringTables();
    ScopedStringTables(const ScopedStringTables&) = delete;
    ScopedStringTables& operator=(const ScopedStringTables&) = delete;

    // `text` in the "key" = "value"; syntax.
    void set(const QString& table, const QByteArray& text);

  private:
    platform::kit::Bundle bundle_;
};

}  // namespace testsupport
