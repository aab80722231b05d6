#include "Platform/MainLoop/PollMainLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace platform::mainloop {

PollMainLoop::PollMainLoop() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

PollMainLoop::~PollMainLoop() {
    close(wakeFd_);
}

void PollMainLoop::Post(Task task) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        tasks_.push_back(std::move(task));
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

MainLoop::WatchId PollMainLoop::WatchReadable(int fd, Task onReadable) {
    WatchId id = nextWatch_++;
    watches_.emplace(id, std::make_pair(fd, std::move(onReadable)));
    return id;
}

void PollMainLoop::Unwatch(WatchId id) {
    watches_.erase(id);
}

void PollMainLoop::DrainWakeup() {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
}

int PollMainLoop::RunPostedTasks() {
    std::deque<Task> ready;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ready.swap(tasks_);
    }
    for (Task& task : ready)
        task();
    return static_cast<int>(ready.size());
}

int PollMainLoop::RunOnce(int timeoutMs) {
    std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
    std::vector<WatchId> ids;
    for (const auto& [id, watch] : watches_) {
        fds.push_back({watch.first, POLLIN, 0});
        ids.push_back(id);
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!tasks_.empty())
            timeoutMs = 0;
    }
    if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
        return 0;
    if (fds[0].revents & POLLIN)
        DrainWakeup();
    int served = 0;
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        auto it = watches_.find(ids[i - 1]);  // an earlier call may have removed it
        if (it == watches_.end())
            continue;
        Task call = it->second.second;  // the call may unwatch itself
        call();
        ++served;
    }
    return served + RunPostedTasks();
}

void PollMainLoop::Run() {
    // Serves at least once, so what was posted before an early Quit still runs.
    do {
        RunOnce(-1);
    } while (!quit_.exchange(false));
}

void PollMainLoop::Quit() {
    quit_.store(true);
    Post([] {});
}

MainLoop& DefaultMainLoop() {
    static PollMainLoop loop;
    return loop;
}

}  // namespace platform::mainloop
