// Starting burn threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "Base/Diagnostics.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "JoiningThreadCreator.h"
#include "tests/support/AllocationFailure.h"

namespace {

// Starts threads through TC_ThreadCreateCB and through a creator stored in a burn handle, and
// checks what each reports. The thread function takes just an integer, so the latch that holds it
// back and the values it leaves behind are kept in these globals, which the first test sets before
// starting the thread.
std::latch* release = nullptr;
std::atomic<bool> ran{false};
std::atomic<uint64_t> received{0};

int HeldThread(uint64_t argument) {
    release->wait();
    received = argument;
    ran = true;
    return 7;
}

// Waits, within a bound, for every thread TC_ThreadCreateCB started to finish.
bool AllCreatedThreadsEnded() {
    // 10000 waits of at least 1 ms give a stuck thread about ten seconds or more before the test
    // fails.
    for (int i = 0; i < 10000 && TC_RunningThreadCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TC_RunningThreadCount() == 0;
}

TEST(ThreadCreationTest, CreatorReturnsBeforeTheThreadFunctionRuns) {
    std::latch latch(1);
    release = &latch;
    ran = false;
    const uint64_t argument = MakeWriteThreadArgument(12, kImageFileDeviceRef);
    ASSERT_TRUE(TC_ThreadCreateCB(kWriteThread, HeldThread, nullptr, argument));
    // This cannot race: the thread stays at the latch until count_down below.
    EXPECT_FALSE(ran);
    EXPECT_EQ(TC_RunningThreadCount(), 1u);
    latch.count_down();
    ASSERT_TRUE(AllCreatedThreadsEnded());
    EXPECT_TRUE(ran);
    EXPECT_EQ(received, argument);
    EXPECT_EQ(WriteThreadBurnRef(received), 12u);
    EXPECT_EQ(WriteThreadDestination(received), kImageFileDeviceRef);
}

TEST(ThreadCreationTest, ThreadThatCannotStartIsReported) {
    // The failures are expected, so their diagnostics are given no sink.
    engine::ScopedDiagSink quiet(nullptr);
    EXPECT_FALSE(TC_ThreadCreateCB(kReadThread, nullptr, nullptr, 1));
    if (testsupport::kAllocationsCanFail) {
        testsupport::ScopedAllocationFailure failure(0);
        EXPECT_FALSE(TC_ThreadCreateCB(
            kReadThread, [](uint64_t) { return 0; }, nullptr, 1));
    }
    // Failed starts must not stay in the count, or AllCreatedThreadsEnded would wait for threads
    // that never existed.
    EXPECT_EQ(TC_RunningThreadCount(), 0u);
}

TEST(ThreadCreationTest, HandleKeepsTheCreatorItWasGiven) {
    testsupport::JoiningThreadCreator creator;
    BP_RuntimeSharedData* shared = nullptr;
    const BPRef ref = BP_Create(kRouteToImageFile << 8 | kLayoutData, &shared, 1);
    ASSERT_EQ(BP_SetThreadCreatorCallback(ref, testsupport::JoiningThreadCreator::Create), 0);
    BP_ThreadCreatorCBProc stored = getValidBP_Pack(ref)->threadCreator;
    ASSERT_EQ(stored, &testsupport::JoiningThreadCreator::Create);
    // The creator notes the kind before it refuses, so the failed read thread still appears in
    // Kinds.
    creator.FailNext(1);
    EXPECT_FALSE(stored(
        kReadThread, [](uint64_t) { return 0; }, shared, ref));
    EXPECT_TRUE(stored(
        kWriteThread, [](uint64_t) { return 0; }, shared, ref));
    EXPECT_EQ(creator.Kinds(), (std::vector<int16_t>{kReadThread, kWriteThread}));
    creator.JoinAll();
    BP_Delete(ref);
}

}  // namespace
