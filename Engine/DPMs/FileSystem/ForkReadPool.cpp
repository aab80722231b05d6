#include "Engine/DPMs/FileSystem/ForkReadPool.h"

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
    const unsigned cores = std::thread::hardware_concurrency();
    return cores >= 3 ? 2 : (cores == 2 ? 1 : 0);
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
        if (++done_ == count_)
            finished_.notify_all();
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
    // Never more helpers woken than there are tasks besides the caller's.
    const size_t wake = std::min<size_t>(threads_.size(), count - 1);
    for (size_t i = 0; i < wake; ++i)
        work_.notify_one();
    TakeTasks(lock);
    finished_.wait(lock, [&] { return done_ == count_; });
    task_ = nullptr;
    count_ = next_ = done_ = 0;
}
