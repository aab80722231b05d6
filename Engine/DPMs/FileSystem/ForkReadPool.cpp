#include "Engine/DPMs/FileSystem/ForkReadPool.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

ForkReadPool::ForkReadPool(unsigned helpers) : helpers_(helpers) {}

ForkReadPool::~ForkReadPool() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stop_ = true;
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
            // Told with the lock released, so that the caller does not wake only to wait for it.
            lock.unlock();
            finished_.notify_all();
            lock.lock();
        }
    }
}

void ForkReadPool::Help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stop_ || next_ < count_; });
        if (stop_)
            return;
        TakeTasks(lock);
    }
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
    task_ = &task;
    count_ = count;
    next_ = 0;
    done_ = 0;
    // Never more helpers woken than there are tasks besides the caller's; woken with the
    // lock released, so that they do not wake only to wait for it.
    const size_t wake = std::min<size_t>(threads_.size(), count - 1);
    lock.unlock();
    for (size_t i = 0; i < wake; ++i)
        work_.notify_one();
    lock.lock();
    TakeTasks(lock);
    finished_.wait(lock, [&] { return done_ == count_; });
    task_ = nullptr;
    count_ = next_ = done_ = 0;
}
