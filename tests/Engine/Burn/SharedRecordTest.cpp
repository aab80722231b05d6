// The run-time record between burn threads and a polling window.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "DestinationList.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "JoiningThreadCreator.h"

namespace {

// Checks the record that burn threads fill while a window polls it. WriterThread and ReadThread
// stand in for the engine's threads: they count progress with relaxed atomics, store their results
// and only then set their done flags with release order. The first test polls BP_HasBurnEnded and
// reads the results once it turns true; the fixture tests set flags directly to pin down when a
// burn has ended, which records are in use and when all writers count as cancelled.
constexpr deviceRef kImage = kImageFileDeviceRef;
// The two senses differ, so a result that landed in the wrong thread's field would fail the
// comparison.
constexpr MMC_SenseData kWriteSense{3, 0x0C, 0};
constexpr MMC_SenseData kReadSense{3, 0x11, 5};

// Gives 2000 to 16000 rounds. The lower bound of 1 matters because hardware_concurrency may return
// 0 when it cannot tell, which would leave the loops empty.
uint32_t Rounds() {
    return 2000 * std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// A write thread's use of its record: progress while running, then the result, then the done
// flag as its last access.
int WriterThread(uint64_t argument) {
    // The argument packs the handle's reference and the destination into one integer; the thread
    // finds its own record by that destination.
    myBP_Pack* pack = getValidBP_Pack(WriteThreadBurnRef(argument));
    BP_WriterRTInfo* w = getWriterSharedData(&pack->shared, WriteThreadDestination(argument));
    w->bWriteThreadDone.store(false);
    w->phase = kPhaseWriting;
    for (uint32_t i = 0; i < Rounds(); ++i) {
        // Relaxed order is enough for progress, since nothing else is read on the strength of it.
        // The modulo keeps cache usage within 0 to 100, the limit the polling loop checks.
        w->sectorsWritten.fetch_add(1, std::memory_order_relaxed);
        w->driveCacheUsage.store(static_cast<uint16_t>(i % 101), std::memory_order_relaxed);
        pack->shared.appCacheUsage.store(static_cast<uint16_t>(i % 101), std::memory_order_relaxed);
    }
    // The results are stored ahead of the done flag's release store, so a window that sees the
    // flag through an acquire load sees them too.
    w->errorCode = -1191;
    w->curSense = kWriteSense;
    w->phase = kPhaseEndedWithError;
    w->bForceQuit.store(true);
    // The end condition includes the abort flag, and ReadThread never sets it: without this store
    // the polling loop would not finish.
    pack->shared.bAbort.store(true, std::memory_order_release);
    w->bWriteThreadDone.store(true, std::memory_order_release);
    return 0;
}

// Here the argument is the plain handle reference, as reading has no destination. The read error
// and sense follow the writer's rule: stored first, then published by bReadDone.
int ReadThread(uint64_t argument) {
    myBP_Pack* pack = getValidBP_Pack(static_cast<BPRef>(argument));
    BP_RuntimeSharedData& shared = pack->shared;
    shared.bReadDone.store(false);
    for (uint32_t i = 0; i < Rounds(); ++i) {
        shared.blocksRead.fetch_add(1, std::memory_order_relaxed);
        shared.appCacheUsage.store(static_cast<uint16_t>(i % 101), std::memory_order_relaxed);
    }
    shared.readErrorCode = -1129;
    shared.readSense = kReadSense;
    shared.bReadDone.store(true, std::memory_order_release);
    return 0;
}

TEST(SharedRecordTest, PollingWindowSeesFinalResultsOnceTheDoneFlagsAreSet) {
    testsupport::JoiningThreadCreator creator;
    BP_RuntimeSharedData* shared = nullptr;
    const BPRef ref = BP_Create(kRouteToImageFile << 8 | kLayoutData, &shared, 1);
    ASSERT_EQ(BP_SetDstDevice(ref, kImage), 0);
    ASSERT_TRUE(creator.Create(kReadThread, ReadThread, shared, ref));
    ASSERT_TRUE(
        creator.Create(kWriteThread, WriterThread, shared, MakeWriteThreadArgument(ref, kImage)));

    uint32_t lastWritten = 0;
    while (!BP_HasBurnEnded(shared)) {
        const uint32_t written = shared->writers[0].sectorsWritten.load(std::memory_order_relaxed);
        // Only one thread adds to the counter, so successive loads may repeat a value but never go
        // back, even with relaxed order.
        EXPECT_GE(written, lastWritten);
        lastWritten = written;
        EXPECT_LE(shared->appCacheUsage.load(std::memory_order_relaxed), 100);
        std::this_thread::yield();
    }
    // Read before JoinAll on purpose: a join would itself make the threads' writes visible, and
    // the done flags would no longer be what is tested.
    EXPECT_EQ(shared->readErrorCode, -1129);
    EXPECT_EQ(shared->readSense, kReadSense);
    EXPECT_EQ(shared->writers[0].errorCode, -1191);
    EXPECT_EQ(shared->writers[0].curSense, kWriteSense);
    EXPECT_EQ(shared->writers[0].sectorsWritten, Rounds());
    EXPECT_EQ(shared->blocksRead, Rounds());
    creator.JoinAll();
    BP_Delete(ref);
}

// A handle of three writer records, two of them in use.
class TwoDestinationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ref = BP_Create(kRouteToRecorders << 8 | kLayoutData, &shared, 3);
        ASSERT_EQ(BP_SetDstDriveList(ref, testsupport::MallocList({kImage, 88}), 2), 0);
    }
    void TearDown() override { BP_Delete(ref); }

    BP_RuntimeSharedData* shared = nullptr;
    BPRef ref = 0;
};

TEST_F(TwoDestinationsTest, EndConditionNeedsAbortReadDoneAndEveryWriterDone) {
    EXPECT_FALSE(BP_HasBurnEnded(shared));
    shared->bReadDone = true;
    shared->writers[0].bWriteThreadDone = true;
    shared->bAbort = true;
    EXPECT_FALSE(BP_HasBurnEnded(shared));
    shared->writers[1].bWriteThreadDone = true;
    EXPECT_TRUE(BP_HasBurnEnded(shared));
    // The condition is worked out from the flags at each call and not remembered, so clearing the
    // abort makes it false again.
    shared->bAbort = false;
    EXPECT_FALSE(BP_HasBurnEnded(shared));
    EXPECT_FALSE(BP_HasBurnEnded(nullptr));
}

TEST_F(TwoDestinationsTest, WriterRecordIsFoundByDestinationAmongThoseInUse) {
    EXPECT_EQ(getWriterSharedData(shared, 88), &shared->writers[1]);
    EXPECT_EQ(getWriterSharedData(shared, kImage), &shared->writers[0]);
    EXPECT_EQ(getWriterSharedData(shared, 0), nullptr);  // the unused third record holds 0
    EXPECT_EQ(getWriterSharedData(shared, 89), nullptr);
    EXPECT_EQ(getWriterSharedData(nullptr, 88), nullptr);
}

TEST_F(TwoDestinationsTest, AllCanceledOnlyWhenEveryWriterInUseQuits) {
    EXPECT_FALSE(isAllWriteThreadsCanceled(ref));
    shared->writers[1].bForceQuit = true;
    EXPECT_FALSE(isAllWriteThreadsCanceled(ref));
    shared->writers[0].bForceQuit = true;
    EXPECT_TRUE(isAllWriteThreadsCanceled(ref)) << "the unused third record does not count";
    // A reference of 0 names no handle and counts as cancelled, so a thread looping on this call
    // stops.
    EXPECT_TRUE(isAllWriteThreadsCanceled(0));
}

TEST_F(TwoDestinationsTest, WriteThreadsSeeACancelTheWindowSets) {
    // Each write thread watches the other's force-quit flag while the window sets them.
    std::vector<std::thread> writers;
    for (int i = 0; i < 2; ++i)
        writers.emplace_back([this] {
            // The loop ends only when both flags are seen, so the joins below would hang if a
            // cancel did not reach the threads.
            while (!isAllWriteThreadsCanceled(ref))
                std::this_thread::yield();
        });
    shared->writers[0].bForceQuit = true;
    shared->writers[1].bForceQuit = true;
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_TRUE(isAllWriteThreadsCanceled(ref));
}

}  // namespace
