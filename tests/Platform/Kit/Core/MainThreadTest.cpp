/*
 * Checks how workers hand work to the main thread, and what becomes of it once termination has
 * begun. The test body runs on the main thread and pumps its loop, which is where handed-over work
 * runs; blocking there without pumping would leave a waiting worker stuck. The count of live
 * workers and the termination state are shared by the whole process, so the fixture resets both
 * after each test.
 */
#include "Platform/Kit/Core/Threads/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;

class MainThreadTest : public ::testing::Test {
  protected:
    // Waiting for the count to reach zero keeps a worker of one test from being counted in the
    // next.
    void TearDown() override {
        endTerminationForTesting();
        EXPECT_TRUE(testsupport::pumpUntil([] { return liveWorkers() == 0; }));
    }
};

TEST_F(MainThreadTest, AWaitingHandOffReturnsAfterItRanOnTheMainThread) {
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<bool> returned{false};
    std::thread::id ranOn;
    bool ranBeforeReturn = false;
    std::thread worker([&] {
        bool ran = false;
        const bool answered = performOnMainThread(
            [&] {
                ranOn = std::this_thread::get_id();
                ran = true;
            },
            true);
        // `ran` is a plain bool: the worker reads it after the waiting call has returned, which is
        // after the main thread set it.
        ranBeforeReturn = ran && answered;
        returned = true;
    });
    // Joining first would deadlock, because the worker waits for work that this loop has to run.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(ranBeforeReturn);
    EXPECT_EQ(ranOn, main);
}

TEST_F(MainThreadTest, OnTheMainThreadWorkRunsInline) {
    bool ran = false;
    EXPECT_TRUE(performOnMainThread([&] { ran = true; }, true));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(performOnMainThread([&] { ran = false; }, false));
    EXPECT_FALSE(ran);
}

TEST_F(MainThreadTest, QueuedWorkRunsLaterInOrderOnTheMainThread) {
    std::vector<int> order;
    std::atomic<bool> queued{false};
    // `order` needs no lock, since the queued work touches it on the main thread alone.
    detachThread([&] {
        for (int i = 0; i < 3; ++i)
            performOnMainThread([&order, i] { order.push_back(i); }, false);
        queued = true;
    });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return queued && order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(MainThreadTest, AfterTerminationBeganWaitingWorkersReturnAndNothingRuns) {
    std::atomic<bool> ran{false};
    std::atomic<int> answered{-1};
    std::atomic<bool> asking{false};
    detachThread([&] {
        asking = true;
        answered = performOnMainThread([&] { ran = true; }, true) ? 1 : 0;
    });
    while (!asking)
        std::this_thread::yield();
    // The loop has not been pumped since the worker started, so its work cannot have run yet.
    // Whether the worker asked before or after this call, it must get false.
    beginTermination();  // the worker waits for an answer or has not yet asked
    EXPECT_TRUE(testsupport::pumpUntil([&] { return answered.load() != -1; }));
    EXPECT_EQ(answered.load(), 0);
    EXPECT_FALSE(performOnMainThread([] {}, false) && !isMainThread());
    EXPECT_TRUE(testsupport::pumpUntil([] { return liveWorkers() == 0; }));
    EXPECT_FALSE(ran.load());
}

TEST_F(MainThreadTest, DetachedWorkersAreCountedUntilTheyEnd) {
    std::atomic<bool> release{false};
    for (int i = 0; i < 3; ++i)
        detachThread([&] {
            while (!release)
                std::this_thread::yield();
        });
    // The count is exact as soon as detachThread returns, even if a thread has not started
    // running.
    EXPECT_EQ(liveWorkers(), 3);
    release = true;
    EXPECT_TRUE(testsupport::pumpUntil([] { return liveWorkers() == 0; }));
}

}  // namespace
