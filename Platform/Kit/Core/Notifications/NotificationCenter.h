#pragma once
// Notifications between the windows: delivered at once, on the posting thread, to the
// observers in the order they registered. Window code posts on the main thread; a worker
// hands its post over with performOnMainThread.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::kit {

struct Notification {
    QString name;
    const void* object = nullptr;  // the sender the observers may filter on
    QVariantMap userInfo;
};

class NotificationCenter {
  public:
    using Callback = std::function<void(const Notification&)>;

    // The shared centre; it outlives every window and document on every way out.
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls `callback` for each post of `name` whose object is `object` (any object when
    // null). Added during a post, it is not called by that post.
    void addObserver(const void* observer, const QString& name, const void* object,
                     Callback callback);
    // Removes every registration of `observer`, or those matching `name` (any when empty)
    // and `object` (any when null). A removed observer is not called again, not even by a
    // post that is under way.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const QString& name, const void* object);

    // In a debug build a post from a thread other than the main thread aborts.
    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

  private:
    struct Registration {
        const void* observer;
        QString name;
        const void* object;
        Callback callback;
        bool removed = false;  // guarded by mutex_
    };
    using RegistrationPtr = std::shared_ptr<Registration>;

    bool StillRegistered(const RegistrationPtr& registration);

    std::mutex mutex_;
    std::vector<RegistrationPtr> registrations_;
};

}  // namespace platform::kit
