#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "Platform/Kit/Core/Memory/FreedMemory.h"

namespace platform::kit {
namespace {

// One worker frees in the order things were handed over; it starts with the first hand-over
// and, at the program's end, frees what is still queued before it stops.
class FreeingWorker {
  public:
    static FreeingWorker& shared() {
        static FreeingWorker worker;
        return worker;
    }

    ~FreeingWorker() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void take(std::unique_ptr<freeing::Held> held) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queued_.push_back(std::move(held));
            if (!thread_.joinable())
                thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_all();
    }

    void waitUntilFreed() {
        if (isWorker())
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return queued_.empty() && !freeing_; });
    }

    bool isWorker() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return thread_.joinable() && thread_.get_id() == std::this_thread::get_id();
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return ending_ || !queued_.empty(); });
            if (queued_.empty())
                return;
            std::unique_ptr<freeing::Held> held = std::move(queued_.front());
            queued_.pop_front();
            freeing_ = true;
            lock.unlock();
            held.reset();
            lock.lock();
            if (queued_.empty()) {
                // A run of frees ended: its pages go back to the system.
                lock.unlock();
                returnFreedMemory();
                lock.lock();
            }
            freeing_ = false;
            if (queued_.empty())
                done_.notify_all();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::unique_ptr<freeing::Held>> queued_;
    bool freeing_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace

namespace freeing {

void handOver(std::unique_ptr<Held> held) {
    FreeingWorker::shared().take(std::move(held));
}

}  // namespace freeing

void waitForFreeing() {
    FreeingWorker::shared().waitUntilFreed();
}

bool isFreeingThread() {
    return FreeingWorker::shared().isWorker();
}

}  // namespace platform::kit
