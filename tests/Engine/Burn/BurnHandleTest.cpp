// Creating and deleting burn handles; what a stale or foreign handle finds.

#include <gtest/gtest.h>

#include "Engine/Burn/BurnHandle.h"
#include "tests/support/AllocationFailure.h"

namespace {

// The shift binds tighter than the bitwise or, so the route sits above the low byte that holds the
// layout; together they make the 0x202 checked below.
constexpr BurnType kAudioToRecorders = kRouteToRecorders << 8 | kLayoutAudio;

TEST(BurnHandleTest, NewHandleCarriesTheDefaults) {
    BP_RuntimeSharedData* shared = nullptr;
    const BPRef ref = BP_Create(kAudioToRecorders, &shared, 3);
    ASSERT_NE(ref, 0u);
    myBP_Pack* pack = getValidBP_Pack(ref);
    ASSERT_NE(pack, nullptr);
    // The shared data is part of the handle's own record, so the pointer is good only until
    // BP_Delete.
    EXPECT_EQ(shared, &pack->shared);
    EXPECT_EQ(pack->burnType, 0x202u);
    EXPECT_EQ(shared->maxWriters, 3);
    EXPECT_EQ(shared->numWriters, 0);
    EXPECT_TRUE(pack->bBurnProof);
    EXPECT_EQ(pack->burnProofType, 1u);
    EXPECT_TRUE(pack->bISO9660XA);
    EXPECT_TRUE(pack->bAppendAppleExt);
    EXPECT_EQ(pack->dataDiscFormat, 2);
    EXPECT_FALSE(pack->bSAO);
    EXPECT_FALSE(pack->bCloseDisc);
    EXPECT_EQ(pack->dvdPlusRWEraseType, 1u);
    EXPECT_EQ(pack->dstCount, 0);
    // All three writer records exist from the start, yet none counts in numWriters until
    // destinations are set.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shared->writers[i].phase, kPhaseUnset);
        EXPECT_EQ(shared->writers[i].deviceRef, 0u);
    }
    BP_Delete(ref);
}

TEST(BurnHandleTest, WithoutTheSharedPointerNothingIsMade) {
    BP_RuntimeSharedData* shared = nullptr;
    const BPRef before = BP_Create(kAudioToRecorders, &shared, 1);
    EXPECT_EQ(BP_Create(kAudioToRecorders, nullptr, 1), 0u);
    const BPRef after = BP_Create(kAudioToRecorders, &shared, 1);
    EXPECT_EQ(after, before + 1);  // no id was spent on the refused call
    BP_Delete(before);
    BP_Delete(after);
}

TEST(BurnHandleTest, OutOfMemoryGivesNoHandleAndClearsTheSharedPointer) {
    BP_RuntimeSharedData dummy;
    // Starting from a non-null pointer shows that the failed call itself writes the null.
    BP_RuntimeSharedData* shared = &dummy;
    BPRef ref;
    {
        // The inner block confines the failure to this one call, so the checks after it can
        // allocate again.
        testsupport::ScopedAllocationFailure failure(1 << 20);
        ref = BP_Create(kAudioToRecorders, &shared, 0xFFFF);  // writer records take megabytes
    }
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(shared, nullptr);
}

TEST(BurnHandleTest, DeletedAndForeignHandlesFindNoRecord) {
    BP_RuntimeSharedData* shared = nullptr;
    const BPRef kept = BP_Create(kAudioToRecorders, &shared, 1);
    const BPRef deleted = BP_Create(kAudioToRecorders, &shared, 1);
    BP_Delete(deleted);
    BP_Delete(deleted);  // twice: nothing
    BP_Delete(0);
    BP_Delete(0xDEADBEEF);
    EXPECT_EQ(getValidBP_Pack(deleted), nullptr);
    // Zero is what a failed BP_Create returns, so it must never name a record.
    EXPECT_EQ(getValidBP_Pack(0), nullptr);
    EXPECT_EQ(getValidBP_Pack(0xDEADBEEF), nullptr);
    // Created right after a deletion, when a freed id would be the likeliest to come back. A stale
    // handle therefore cannot reach a newer record.
    const BPRef next = BP_Create(kAudioToRecorders, &shared, 1);
    EXPECT_NE(next, deleted);  // ids are never reused
    EXPECT_NE(getValidBP_Pack(kept), nullptr);
    BP_Delete(kept);
    BP_Delete(next);
}

}  // namespace
