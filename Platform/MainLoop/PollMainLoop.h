#pragma once
// A small poll(2)-based MainLoop: serves tests and the command-line tools.

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "Platform/MainLoop/MainLoop.h"

namespace platform::mainloop {

class PollMainLoop final : public MainLoop {
  public:
    PollMainLoop();
    ~PollMainLoop() override;
    PollMainLoop(const PollMainLoop&) = delete;
    PollMainLoop& operator=(const PollMainLoop&) = delete;

    void Post(Task task) override;
    WatchId WatchReadable(int fd, Task onReadable) override;
    void Unwatch(WatchId id) override;

    // Serves what is ready, waiting at most `timeoutMs` (0: do not wait, -1: wait for
    // something). Returns the number of tasks and descriptor calls served.
    int RunOnce(int timeoutMs);
    // Serves until Quit() is called (from any thread).
    void Run();
    void Quit();

  private:
    int RunPostedTasks();
    void DrainWakeup();

    int wakeFd_ = -1;  // eventfd: a post wakes a waiting poll
    std::mutex mutex_;
    std::deque<Task> tasks_;
    std::map<WatchId, std::pair<int, Task>> watches_;  // loop thread only
    WatchId nextWatch_ = 1;
    std::atomic<bool> quit_{false};
};

}  // namespace platform::mainloop
