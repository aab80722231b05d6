#include "Engine/DPMs/FileSystem/ForkReadPool.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

// About what waking a sleeping thread costs on a virtual machine.
constexpr auto kLookFor = std::chrono::microseconds(50);

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// True once `ready` holds, false when it did not within kLookFor.
template <typename Ready>
bool LookAWhile(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kLookFor;
    for (unsigned i = 1;; ++i) {
        if (ready())
            return true;
        Relax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return ready();
    }
}

}  // namespace

ForkReadPool::ForkReadPool(unsigned helpers) : helpers_(helpers) {}

ForkReadPool::~ForkReadPool() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stop_ = true;
        stopping_.store(true, std::memory_order_release);
    }
    work_.notify_all();
    threads_.clear();  // joins
}

unsigned ForkReadPool::DefaultHelpers() {
    unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (::sched_getaffinity(0, sizeof usable, &usable) == 0)
        cores = unsigned(CPU_COUNT(&usable));
    return std::min(2u, cores / 2);
}

void ForkReadPool::StartHelpers() {
    if (started_)
        return;
    started_ = true;
    try {
        for (unsigned i = 0; i < helpers_; ++i)
            threads_.emplace_back([this] { Help(); });
    } catch (const std::system_error&) {
        // Short of threads: those started help, or the caller reads alone.
    }
}

void ForkReadPool::TakeTasks(std::unique_lock<std::mutex>& lock) {
    while (next_ < count_) {
        const size_t index = next_++;
        const std::function<void(size_t)>& task = *task_;
        lock.unlock();
        task(index);
        lock.lock();
        if (++done_ == count_) {
            batchDone_.store(true, std::memory_order_release);
            if (callerSleeps_) {
                // Told with the lock released, so that the caller does not wake only to wait.
                lock.unlock();
                finished_.notify_one();
                lock.lock();
            }
        }
    }
}

void ForkReadPool::Help() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (next_ < count_) {
            TakeTasks(lock);
            continue;
        }
        const uint64_t seen = batches_.load(std::memory_order_acquire);
        lock.unlock();
        const bool came = LookAWhile([&] {
            return batches_.load(std::memory_order_acquire) != seen ||
                   stopping_.load(std::memory_order_acquire);
        });
        lock.lock();
        if (came)
            continue;
        ++sleepingHelpers_;
        work_.wait(lock, [&] { return stop_ || next_ < count_; });
        --sleepingHelpers_;
    }
}

void ForkReadPool::Post(size_t count, const std::function<void(size_t)>& task,
                        std::unique_lock<std::mutex>& lock) {
    task_ = &task;
    count_ = count;
    next_ = 0;
    done_ = 0;
    batchDone_.store(false, std::memory_order_release);
    batches_.fetch_add(1, std::memory_order_release);
    // Helpers still looking take the batch unwoken; of those asleep, never more are woken than
    // there are tasks besides the caller's, and they are woken with the lock released, so that
    // they do not wake only to wait for it.
    const size_t asleep = sleepingHelpers_;
    const size_t wake = std::min<size_t>(asleep, count - 1);
    lock.unlock();
    if (wake != 0 && wake == asleep) {
        work_.notify_all();
    } else {
        for (size_t i = 0; i < wake; ++i)
            work_.notify_one();
    }
    lock.lock();
}

void ForkReadPool::WaitForBatch(std::unique_lock<std::mutex>& lock) {
    if (done_ == count_)
        return;
    lock.unlock();
    LookAWhile([&] { return batchDone_.load(std::memory_order_acquire); });
    lock.lock();
    callerSleeps_ = true;
    finished_.wait(lock, [&] { return done_ == count_; });
    callerSleeps_ = false;
}

void ForkReadPool::RunAll(size_t count, const std::function<void(size_t)>& task) {
    if (count == 0)
        return;
    if (count == 1 || helpers_ == 0) {
        for (size_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    StartHelpers();
    if (threads_.empty()) {
        lock.unlock();
        for (size_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    Post(count, task, lock);
    TakeTasks(lock);
    WaitForBatch(lock);
    task_ = nullptr;
    count_ = next_ = done_ = 0;
}
