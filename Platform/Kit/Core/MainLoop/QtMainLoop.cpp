/*
 * Turns posted tasks and watched descriptors into events of one context object, so both run on the
 * thread that object lives in. A watch pairs a notifier with a shared callback and is found again
 * by its id.
 */
#include "Platform/Kit/Core/MainLoop/QtMainLoop.h"

#include <QSocketNotifier>

namespace platform::kit {

QtMainLoop::QtMainLoop() : context_(std::make_unique<QObject>()) {}

QtMainLoop::~QtMainLoop() = default;  // the notifiers are children of context_

void QtMainLoop::Post(Task task) {
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

platform::mainloop::MainLoop::WatchId QtMainLoop::WatchReadable(int fd, Task onReadable) {
    const WatchId id = nextWatch_++;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
    auto call = std::make_shared<Task>(std::move(onReadable));
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), [call] {
        const std::shared_ptr<Task> keep = call;  // the call may unwatch itself
        (*keep)();
    });
    watches_.emplace(id, Watch{notifier, std::move(call)});
    return id;
}

void QtMainLoop::Unwatch(WatchId id) {
    auto it = watches_.find(id);
    if (it == watches_.end())
        return;
    it->second.notifier->setEnabled(false);
    // Deleted later because Unwatch may run inside this notifier's own activated signal.
    it->second.notifier->deleteLater();
    watches_.erase(it);
}

}  // namespace platform::kit
