/*
 * Keeps registrations in order and calls the matching ones directly from post(). The mutex guards
 * the list and each removed flag but is free while a callback runs, so callbacks may add, remove
 * or post themselves. post() walks a snapshot of shared pointers and asks StillRegistered() before
 * each call.
 */
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace platform::kit {
namespace {

void CheckPostingThread([[maybe_unused]] const QString& name) {
#ifndef NDEBUG
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no main thread to compare with, so the post passes.
    if (app != nullptr && QThread::currentThread() != app->thread())
        qFatal(
            "notification \"%s\" posted off the main thread; post it through "
            "performOnMainThread",
            qPrintable(name));
#endif
}

}  // namespace

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers held by objects that outlive it in the exit handlers (a
    // window kept in a global) still remove themselves from a live centre.
    static NotificationCenter* const center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const void* observer, const QString& name, const void* object,
                                     Callback callback) {
    auto registration =
        std::make_shared<Registration>(Registration{observer, name, object, std::move(callback)});
    std::lock_guard<std::mutex> guard(mutex_);
    // Duplicates are kept: an observer registered twice for a name is called twice by each post.
    registrations_.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(const void* observer) {
    removeObserver(observer, QString(), nullptr);
}

void NotificationCenter::removeObserver(const void* observer, const QString& name,
                                        const void* object) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::erase_if(registrations_, [&](const RegistrationPtr& r) {
        // An empty name with object doc removes the observer's registrations for doc under every
        // name, but leaves those made with a null object.
        const bool match = r->observer == observer && (name.isEmpty() || r->name == name) &&
                           (object == nullptr || r->object == object);
        // Erasing alone would not reach a post that has already copied the pointer; the flag does.
        if (match)
            r->removed = true;
        return match;
    });
}

bool NotificationCenter::StillRegistered(const RegistrationPtr& registration) {
    std::lock_guard<std::mutex> guard(mutex_);
    return !registration->removed;
}

void NotificationCenter::post(const QString& name, const void* object,
                              const QVariantMap& userInfo) {
    CheckPostingThread(name);
    std::vector<RegistrationPtr> receivers;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (const RegistrationPtr& r : registrations_) {
            // A post with a null object reaches only the registrations that do not filter on an
            // object.
            if (r->name == name && (r->object == nullptr || r->object == object))
                receivers.push_back(r);
        }
    }
    const Notification notification{name, object, userInfo};
    for (const RegistrationPtr& r : receivers) {
        // The callback is kept alive by `r` even if it removes itself while running.
        if (StillRegistered(r))
            r->callback(notification);
    }
}

}  // namespace platform::kit
