#pragma once
// Holds the removal of what killed runs left, on the start's worker, until the case opens the
// gate or the start's end stops the worker; no case waits for a time.

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "GUI/Services/TempLeftovers.h"

namespace testsupport {

class RemovalGate {
  public:
    RemovalGate() {
        TempLeftovers::setPauseForTesting([this](const std::stop_token& stop) {
            std::unique_lock lock(mutex_);
            worker_ = std::this_thread::get_id();
            opened_.wait(lock, stop, [this] { return open_; });
        });
    }
    ~RemovalGate() { TempLeftovers::setPauseForTesting({}); }
    RemovalGate(const RemovalGate&) = delete;
    RemovalGate& operator=(const RemovalGate&) = delete;

    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // The thread the removal waited on; none before it reached the gate.
    std::thread::id Worker() {
        std::lock_guard lock(mutex_);
        return worker_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable_any opened_;
    bool open_ = false;
    std::thread::id worker_;
};

}  // namespace testsupport
