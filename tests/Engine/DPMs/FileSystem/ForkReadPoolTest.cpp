#include "Engine/DPMs/FileSystem/ForkReadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

// Every task runs exactly once, batch after batch, with any number of helpers; the helpers
// take part (a task waits until another thread has run one) unless there are none.
TEST(ForkReadPool, RunsEveryTaskOnceAndReturnsWhenAllAreDone) {
    for (const unsigned helpers : {0u, 1u, 2u, 3u}) {
        ForkReadPool pool(helpers);
        for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, size_t{40}}) {
            std::vector<std::atomic<int>> runs(count);
            pool.RunAll(count, [&](size_t i) { runs[i].fetch_add(1); });
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(runs[i].load(), 1)
                    << helpers << " helpers, task " << i << " of " << count;
        }
    }
}

TEST(ForkReadPool, HelpersRunTasksBesideTheCaller) {
    ForkReadPool pool(2);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> helped{false};
    // The caller's own task waits for a helper's: the batch only ends once a helper ran one.
    pool.RunAll(2, [&](size_t) {
        if (std::this_thread::get_id() != caller) {
            helped = true;
            return;
        }
        while (!helped.load())
            std::this_thread::yield();
    });
    EXPECT_TRUE(helped.load());
}

// Batch after batch, whether the helpers still look for work or sleep, and whether the caller
// finds the batch done or has to wait for a slow task of a helper, each returns only when all
// of its tasks have.
TEST(ForkReadPool, EachBatchEndsWithItsLastTask) {
    ForkReadPool pool(2);
    const std::thread::id caller = std::this_thread::get_id();
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> finished{0};
        pool.RunAll(3, [&](size_t) {
            if (round % 4 == 3 && std::this_thread::get_id() != caller)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            finished.fetch_add(1);
        });
        EXPECT_EQ(finished.load(), 3) << "round " << round;
        if (round % 5 == 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the helpers sleep
    }
}

TEST(ForkReadPool, WithoutHelpersEverythingRunsOnTheCaller) {
    ForkReadPool pool(0);
    std::set<std::thread::id> threads;
    pool.RunAll(8, [&](size_t) { threads.insert(std::this_thread::get_id()); });
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

}  // namespace
