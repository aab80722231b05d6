#pragma once
// A watchdog of the main thread's event loop: the longest time the main thread did not come
// back to its loop, and where it was (a stack taken from the watchdog when a stall passes the
// budget). It pings the loop from its own thread and measures how long each ping waits, from
// the loop's first turn: the program's start before it shows no window.
//
// The run-queue wait of the main thread is left out of every stall: on a busy machine the
// main thread may be runnable and yet not run, which is the machine's doing, not the
// window's. Work on the CPU and blocking calls (files, locks, other programs) count in full.

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::kit {

struct Stall {
    double milliseconds = 0;
    // Of which the main thread ran on a CPU: the rest it was blocked (files, locks, other
    // programs); below 0 where the kernel does not tell.
    double onCpuMilliseconds = -1;
    std::vector<std::string> stack;  // frames of the main thread, innermost first
    std::string noStack;             // why a stall over the budget has none
};

struct StallReport {
    double budgetMilliseconds = 0;
    Stall longest;
    std::vector<Stall> overBudget;  // longest first, each with its stack or why it has none
    std::string text() const;       // what the report file holds
};

class StallProbe {
  public:
    // Nanoseconds the main thread spent runnable but waiting for a CPU since it started.
    using RunQueueWait = std::function<std::int64_t()>;
    // Nanoseconds a thread ran on a CPU and waited for one, since it started.
    struct SchedulerTimes {
        std::int64_t onCpu = -1;  // below 0: not told
        std::int64_t runQueueWait = 0;
    };
    using Clock = std::chrono::steady_clock;
    // The clock and the main thread's run-queue wait, taken together.
    struct Reading {
        Clock::time_point wall;
        std::int64_t runQueueWait;
        std::int64_t onCpu = -1;  // below 0: not told
    };

    struct Options {
        std::chrono::milliseconds budget{kBuildBudget};
        // The report file, rewritten as the longest stall grows and at the end; empty: none.
        std::string reportPath;
        // Read on the main thread and on the watchdog's; by default the steady clock and
        // the scheduler's count. Tests give their own.
        std::function<Reading()> read;
    };

    // Fixed numbers, never scaled. The sanitizer builds are unoptimised and check every
    // access and allocation: the program's own code runs several times slower there, and a
    // paint or a window's making that takes under 100 ms there on a quiet machine took 270 to
    // 380 ms, nearly all of it on a CPU, on a busy one. The release build's budget is held by
    // the benchmarks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr int kBuildBudget = 500;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    static constexpr int kBuildBudget = 500;
#else
    static constexpr int kBuildBudget = 100;
#endif
#else
    static constexpr int kBuildBudget = 100;
#endif

    // Watches the thread it is made on, which runs the application's event loop. One probe
    // at a time in a process.
    explicit StallProbe(Options options);
    ~StallProbe();
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    StallReport report() const;
    // Pings the main thread answered so far.
    std::uint64_t answeredPings() const {
        return answered_.load(std::memory_order_acquire);
    }

    // With QM_STALL_PROBE naming a folder: a probe reporting to stalls-<pid>.txt in it (one
    // file per process, so a second start handing over its files keeps its own); else none.
    static std::unique_ptr<StallProbe> fromEnvironment();
    // The thread's times from /proc (a run-queue wait of 0 where the kernel does not tell).
    static std::function<SchedulerTimes()> schedulerTimes(int threadId);
    static RunQueueWait schedulerRunQueueWait(int threadId);

  private:
    // The main thread's stack asked for one stall.
    struct StackRequest {
        bool asked = false;
        bool late = false;  // asked once the stall had ended
        std::uint64_t number = 0;
        std::vector<std::string> stack;
    };

    void watch();
    StackRequest askForStack(std::uint64_t ping);
    void collectStack(StackRequest& request) const;
    static std::string whyNoStack(const StackRequest& request, std::int64_t watchdogWaitNs);
    double stallMilliseconds(const Reading& start, const Reading& end) const;
    static double onCpuMilliseconds(const Reading& start, const Reading& end);
    void answer(std::uint64_t ping);
    void stallEnded(Stall stall);
    void writeReport() const;

    Options options_;
    int mainThreadId_;
    std::unique_ptr<QObject> loopSide_;  // receives the pings on the main thread

    // The answer to the last ping, written by the main thread without a lock so that the
    // watchdog can never hold the main thread up.
    std::atomic<std::uint64_t> answered_{0};
    std::atomic<std::int64_t> answerWallNs_{0};
    std::atomic<std::int64_t> answerRunQueueWait_{0};
    std::atomic<std::int64_t> answerOnCpu_{-1};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by mutex_
    mutable std::mutex reportMutex_;
    StallReport report_;  // guarded by reportMutex_
    std::thread watchdog_;
};

}  // namespace platform::kit
