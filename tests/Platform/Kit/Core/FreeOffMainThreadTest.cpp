// The freeing worker: what is handed over is freed off the calling thread, in the order handed
// over, also what a freeing hands over itself; waiting for it returns once all of it is gone.
// Also under ThreadSanitizer, with many threads handing over at once. The pages freed go back
// after each run of frees, or, under a watch of pauses, once the person has paused.

#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace platform::kit;

// Notes the thread and the order in which it is freed; `then` is handed over as it goes.
struct Noted {
    struct Log {
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::thread::id> threads;
        std::vector<bool> onFreeingThread;
    };
    Noted(Log& log, int id) : log(log), id(id) {}
    ~Noted() {
        {
            const std::lock_guard<std::mutex> lock(log.mutex);
            log.order.push_back(id);
            log.threads.push_back(std::this_thread::get_id());
            log.onFreeingThread.push_back(isFreeingThread());
        }
        freeOffMainThread(std::move(then));
    }
    Log& log;
    int id;
    std::unique_ptr<Noted> then;
};

// Holds the freeing worker until the test lets it go.
struct Gate {
    explicit Gate(const std::atomic<bool>& open) : open(open) {}
    ~Gate() {
        while (!open.load())
            std::this_thread::yield();
    }
    const std::atomic<bool>& open;
};

TEST(FreeOffMainThreadTest, WhatIsHandedOverIsFreedInOrderOffTheCallingThread) {
    Noted::Log log;
    std::atomic<bool> open{false};
    freeOffMainThread(std::make_unique<Gate>(open));
    for (int id = 1; id <= 3; ++id)
        freeOffMainThread(std::make_unique<Noted>(log, id));
    freeOffMainThread(std::unique_ptr<Noted>());  // nothing: no hand-over
    {
        const std::lock_guard<std::mutex> lock(log.mutex);
        EXPECT_TRUE(log.order.empty()) << "nothing is freed by the thread handing it over";
    }
    open = true;
    waitForFreeing();
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
    for (size_t i = 0; i < log.threads.size(); ++i) {
        EXPECT_NE(log.threads[i], std::this_thread::get_id());
        EXPECT_TRUE(log.onFreeingThread[i]);
    }
    EXPECT_FALSE(isFreeingThread());
}

TEST(FreeOffMainThreadTest, WaitingCoversWhatAFreeingHandsOverItself) {
    Noted::Log log;
    auto first = std::make_unique<Noted>(log, 1);
    first->then = std::make_unique<Noted>(log, 2);
    first->then->then = std::make_unique<Noted>(log, 3);
    freeOffMainThread(std::move(first));
    waitForFreeing();
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
}

TEST(FreeOffMainThreadTest, ManyThreadsHandOverAtOnceAndEveryThingIsFreedOnce) {
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    Noted::Log log;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kEach; ++i)
                freeOffMainThread(std::make_unique<Noted>(log, t * kEach + i));
        });
    for (std::thread& thread : threads)
        thread.join();
    waitForFreeing();
    std::vector<int> freed = log.order;
    std::sort(freed.begin(), freed.end());
    ASSERT_EQ(freed.size(), size_t{kThreads * kEach});
    for (int i = 0; i < kThreads * kEach; ++i)
        EXPECT_EQ(freed[i], i);
}

// A watch of pauses for the test's length: counts the restarts the worker asks for.
class WatchedPauses {
  public:
    WatchedPauses() {
        watchPauses([this] { restarts.fetch_add(1); });
    }
    ~WatchedPauses() { watchPauses(nullptr); }
    std::atomic<int> restarts{0};
};

struct Freed {};

TEST(FreeOffMainThreadTest, WithoutAWatchPagesGoBackAfterEachRunOfFrees) {
    const int before = freedMemoryReturns();
    freeOffMainThread(std::make_unique<Freed>());
    waitForFreeing();
    EXPECT_EQ(freedMemoryReturns(), before + 1);
    askToReturnFreedMemory();
    waitForFreeing();
    EXPECT_EQ(freedMemoryReturns(), before + 2);
}

// A run of frees or a worker's ask restarts the pause; pages go back only once the person has
// paused after it, whatever they did before.
TEST(FreeOffMainThreadTest, UnderAWatchPagesGoBackOnlyOnceThePersonHasPaused) {
    WatchedPauses watch;
    const int before = freedMemoryReturns();
    struct Step {
        const char* what;
        std::function<void()> act;
        int restarts;  // asked of the watch so far
        int returns;   // pages given back so far
    };
    const Step steps[] = {
        {"a run of frees", [] { freeOffMainThread(std::make_unique<Freed>()); }, 1, 0},
        {"an input", [] { personActs(); }, 1, 0},
        {"a pause", [] { personPaused(); }, 1, 1},
        {"another pause", [] { personPaused(); }, 1, 1},
        {"a worker's ask", [] { askToReturnFreedMemory(); }, 2, 1},
        {"a pause after it", [] { personPaused(); }, 2, 2},
        {"a pause, then a run",
         [] {
             personPaused();
             freeOffMainThread(std::make_unique<Freed>());
         },
         3, 2},
        {"an input, then a pause",
         [] {
             personActs();
             personPaused();
         },
         3, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        waitForFreeing();
        EXPECT_EQ(watch.restarts.load(), step.restarts);
        EXPECT_EQ(freedMemoryReturns(), before + step.returns);
    }
}

TEST(FreeOffMainThreadTest, AfterAWatchEndsPagesGoBackAtOnceAgain) {
    const int before = freedMemoryReturns();
    {
        WatchedPauses watch;
        freeOffMainThread(std::make_unique<Freed>());
        waitForFreeing();
        EXPECT_EQ(freedMemoryReturns(), before);
    }
    askToReturnFreedMemory();
    waitForFreeing();
    EXPECT_EQ(freedMemoryReturns(), before + 1);
}

}  // namespace
