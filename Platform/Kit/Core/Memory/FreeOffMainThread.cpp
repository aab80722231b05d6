/*
 * Runs one lazily started thread that destroys queued objects and then gives the allocator's free
 * pages back. The free functions all reach one shared worker, whose mutex guards its queue and
 * flags; wake_ tells the thread there may be work, done_ tells waiters that it has settled.
 * Freeing comes before giving pages back, and both run with the mutex released. While pauses are
 * watched, pages also wait until a pause is reported.
 */
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"

#include <condition_variable>
#include <deque>
#include <functional>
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
        // Joined without the mutex, which the thread needs to empty the queue.
        if (thread_.joinable())
            thread_.join();
    }

    void take(std::unique_ptr<freeing::Held> held) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queued_.push_back(std::move(held));
            Start();
        }
        wake_.notify_all();
    }

    void askToReturn() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            WantReturn();
            Start();
        }
        wake_.notify_all();
    }

    void watchPauses(std::function<void()> restart) {
        const std::lock_guard<std::mutex> lock(mutex_);
        restartPause_ = std::move(restart);
        // With a watch, a return waits for the next reported pause; without one paused_ is true
        // and holds nothing back.
        paused_ = restartPause_ == nullptr;
    }

    void setPaused(bool paused) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // Without a watch paused_ must stay true: no later call would set it back, and no
            // return would come due.
            if (restartPause_ == nullptr || paused_ == paused)
                return;
            paused_ = paused;
        }
        wake_.notify_all();
    }

    void waitUntilFreed() {
        // The worker would wait for itself here, as only its own loop notifies done_. The question
        // comes before the lock because isWorker() takes the same mutex.
        if (isWorker())
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return Settled(); });
    }

    int returns() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return returns_;
    }

    bool isWorker() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return thread_.joinable() && thread_.get_id() == std::this_thread::get_id();
    }

  private:
    void Start() {
        // Called with the mutex held, so two first hand-overs cannot both create the thread.
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }

    // Pages were freed: they go back once the person has paused, counted from now, since
    // the return holds the allocator's lock for its whole walk and a key pressed meanwhile
    // would wait for it. Without a watch of pauses (tools, tests) they go back at once.
    void WantReturn() {
        returnWanted_ = true;
        if (restartPause_ != nullptr) {
            paused_ = false;
            restartPause_();
        }
    }

    bool ReturnDue() const { return returnWanted_ && paused_ && queued_.empty(); }

    // freeing_ and returning_ cover the stretches where the mutex is released: the queue may be
    // empty then while an object is still being destroyed. A return held back for a pause is not
    // due, so it does not keep waiters.
    bool Settled() const { return queued_.empty() && !freeing_ && !returning_ && !ReturnDue(); }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return ending_ || !queued_.empty() || ReturnDue(); });
            // A return still wanted at this point is dropped; only queued objects hold up the end.
            if (ending_ && queued_.empty())
                return;
            if (queued_.empty()) {
                Return(lock);
            } else {
                std::unique_ptr<freeing::Held> held = std::move(queued_.front());
                queued_.pop_front();
                freeing_ = true;
                // Released so that other threads can queue meanwhile, and so that a destructor
                // which hands something over itself does not deadlock.
                lock.unlock();
                held.reset();
                lock.lock();
                freeing_ = false;
                // Three objects queued together ask for one return, after the third.
                if (queued_.empty())
                    WantReturn();  // a run of frees ended
            }
            if (Settled())
                done_.notify_all();
        }
    }

    void Return(std::unique_lock<std::mutex>& lock) {
        // Cleared before the unlock, so a request that arrives while pages go back sets it again
        // and gets a return of its own.
        returnWanted_ = false;
        returning_ = true;
        lock.unlock();
        returnFreedMemory();
        lock.lock();
        returning_ = false;
        ++returns_;
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::unique_ptr<freeing::Held>> queued_;
    bool freeing_ = false;
    bool ending_ = false;
    bool returnWanted_ = false;
    bool returning_ = false;
    bool paused_ = true;
    std::function<void()> restartPause_;
    int returns_ = 0;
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

void askToReturnFreedMemory() {
    FreeingWorker::shared().askToReturn();
}

void watchPauses(std::function<void()> restart) {
    FreeingWorker::shared().watchPauses(std::move(restart));
}

void personActs() {
    FreeingWorker::shared().setPaused(false);
}

void personPaused() {
    FreeingWorker::shared().setPaused(true);
}

int freedMemoryReturns() {
    return FreeingWorker::shared().returns();
}

}  // namespace platform::kit
