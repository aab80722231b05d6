#pragma once
// The device layer's main loop on Qt's event loop: posted tasks become queued calls on the
// main thread, watched descriptors become socket notifiers.

#include <QObject>

#include <map>
#include <memory>

#include "Platform/MainLoop/MainLoop.h"

class QSocketNotifier;

namespace platform::kit {

class QtMainLoop final : public platform::mainloop::MainLoop {
  public:
    // Serves the thread of the application object; create it on that thread.
    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    void Post(Task task) override;
    WatchId WatchReadable(int fd, Task onReadable) override;
    // Safe from inside the watch's own callback.
    void Unwatch(WatchId id) override;

  private:
    struct Watch {
        QSocketNotifier* notifier;
        std::shared_ptr<Task> call;
    };

    // Receives the queued calls; when the loop goes, calls still queued go with it.
    std::unique_ptr<QObject> context_;
    std::map<WatchId, Watch> watches_;
    WatchId nextWatch_ = 1;
};

}  // namespace platform::kit
