#pragma once
// A thread creator for tests: keeps every thread it starts and joins them when it goes, so no
// burn thread outlives its test. The engine itself never joins.

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Engine/Burn/ThreadCreation.h"

namespace testsupport {

class JoiningThreadCreator {
  public:
    JoiningThreadCreator() { current_ = this; }
    ~JoiningThreadCreator() {
        JoinAll();
        current_ = nullptr;
    }
    JoiningThreadCreator(const JoiningThreadCreator&) = delete;
    JoiningThreadCreator& operator=(const JoiningThreadCreator&) = delete;

    // The callback to hand the engine; it starts threads on the creator alive now.
    static bool Create(int16_t kind, BP_ThreadProc proc, BP_RuntimeSharedData*, uint64_t argument) {
        JoiningThreadCreator* self = current_;
        std::lock_guard<std::mutex> guard(self->lock_);
        self->kinds_.push_back(kind);
        if (self->failures_ > 0) {
            --self->failures_;
            return false;
        }
        self->threads_.emplace_back([proc, argument] { proc(argument); });
        return true;
    }

    void FailNext(int count) {
        std::lock_guard<std::mutex> guard(lock_);
        failures_ = count;
    }
    std::vector<int16_t> Kinds() {
        std::lock_guard<std::mutex> guard(lock_);
        return kinds_;
    }
    void JoinAll() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(lock_);
            threads.swap(threads_);
        }
        for (std::thread& t : threads)
            t.join();
    }

  private:
    static inline JoiningThreadCreator* current_ = nullptr;
    std::mutex lock_;
    std::vector<std::thread> threads_;
    std::vector<int16_t> kinds_;
    int failures_ = 0;
};

}  // namespace testsupport
