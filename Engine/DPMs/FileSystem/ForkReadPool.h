#pragma once
// A few helper threads that open and read the source forks of one stretch of a data area
// side by side with the streaming thread: copying a small file out of the page cache costs
// more than opening it, and one thread copies far less than the machine's memory can carry.
// The helpers start with the first batch of two or more tasks and end with the pool.
//
// Batches come every few tens of microseconds while a burn streams small files, and waking a
// sleeping thread costs about as much: a helper out of work, and the caller waiting for the
// last tasks of its batch, look for a short while before they sleep.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ForkReadPool {
  public:
    // `helpers` threads besides the caller; 0 runs every task on the caller.
    explicit ForkReadPool(unsigned helpers);
    ~ForkReadPool();
    ForkReadPool(const ForkReadPool&) = delete;
    ForkReadPool& operator=(const ForkReadPool&) = delete;

    // Runs task(0) .. task(count - 1), each once, on the helpers and the calling thread;
    // returns when every one has returned. Tasks must not throw.
    void RunAll(size_t count, const std::function<void(size_t)>& task);

    // The helpers a pool for burns gets: two, but never more than half the cores this process
    // may run on (the destinations need theirs).
    static unsigned DefaultHelpers();

  private:
    void StartHelpers();  // once, under the lock
    void Help();
    // Runs tasks of the batch until none is left to take; the lock is held on entry and exit.
    void TakeTasks(std::unique_lock<std::mutex>& lock);
    // Posts the batch and wakes the sleeping helpers it needs; the lock is held.
    void Post(size_t count, const std::function<void(size_t)>& task,
              std::unique_lock<std::mutex>& lock);
    // Returns once every task of the batch has returned; the lock is held.
    void WaitForBatch(std::unique_lock<std::mutex>& lock);

    unsigned helpers_;
    std::vector<std::jthread> threads_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable finished_;
    const std::function<void(size_t)>* task_ = nullptr;
    size_t count_ = 0;
    size_t next_ = 0;
    size_t done_ = 0;
    unsigned sleepingHelpers_ = 0;
    bool callerSleeps_ = false;
    bool stop_ = false;
    bool started_ = false;
    // Read without the lock by whoever looks before sleeping.
    std::atomic<uint64_t> batches_{0};
    std::atomic<bool> batchDone_{true};
    std::atomic<bool> stopping_{false};
};
