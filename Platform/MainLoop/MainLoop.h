#pragma once
// The main thread's loop without a GUI toolkit: functions posted from any thread and readable
// descriptors are served on the thread that runs the loop. The windows later bring Qt's loop
// behind the same interface.

#include <cstdint>
#include <functional>

namespace platform::mainloop {

class MainLoop {
  public:
    using Task = std::function<void()>;
    using WatchId = uint64_t;

    virtual ~MainLoop() = default;
    // Runs `task` on the loop's thread, after the tasks posted before it. Any thread may post.
    virtual void Post(Task task) = 0;
    // Calls `onReadable` on the loop's thread whenever `fd` has data. Loop thread only.
    virtual WatchId WatchReadable(int fd, Task onReadable) = 0;
    virtual void Unwatch(WatchId id) = 0;
};

// The loop of this process's main thread (a PollMainLoop until the windows install another).
MainLoop& DefaultMainLoop();

}  // namespace platform::mainloop
