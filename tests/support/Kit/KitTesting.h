#pragma once
// Helpers of the Kit's tests. Their main() (KitTestMain.cpp) makes one offscreen application
// object with HOME and the XDG folders in a scratch folder.

#include <QString>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <vector>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

namespace testsupport {

// A path as the Kit takes it.
inline QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Serves the event loop until `done` holds; false when `timeoutMs` passed first. The time-out
// only keeps a broken test from hanging; no test asserts a duration.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);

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

}  // namespace testsupport
