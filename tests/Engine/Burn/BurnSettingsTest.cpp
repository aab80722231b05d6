// The setters of a burn handle: what they store and what they refuse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "DestinationList.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "tests/support/AllocationFailure.h"

namespace {

using engine_error::kBadArgument;
using engine_error::kBadBurnHandle;
using engine_error::kNoMemory;

// Stands for an image file instead of a drive, so the tests can name a destination without any
// hardware.
constexpr deviceRef kImage = kImageFileDeviceRef;

using testsupport::MallocList;

// Gives each test a fresh handle with room for three writers. Deleting it in TearDown also frees a
// destination list the handle has taken over, so tests do not free such a list themselves.
class BurnSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { ref = BP_Create(kRouteToRecorders << 8 | kLayoutData, &shared, 3); }
    void TearDown() override { BP_Delete(ref); }
    // Looks the record up anew on each call and dereferences it unchecked, so ref must still be a
    // live handle.
    myBP_Pack& Pack() { return *getValidBP_Pack(ref); }

    // As a member it is in place before SetUp and is removed only after TearDown, so it covers the
    // creation and deletion of the handle too.
    engine::ScopedDiagSink quiet{nullptr};
    // Filled in by BP_Create and pointing into the handle's record; it dangles once ref is
    // deleted.
    BP_RuntimeSharedData* shared = nullptr;
    BPRef ref = 0;
};

// One setter with its other arguments already bound, so that a test can vary the handle alone.
// withoutHandle is the code it returns for an unknown handle, which differs between two groups of
// setters: kBadArgument or kBadBurnHandle.
struct Setter {
    const char* name;
    std::function<int16_t(BPRef)> call;
    int16_t withoutHandle;
};

// Every setter with valid further arguments.
std::vector<Setter> AllSetters() {
    // Static, because the lambdas use its address after this function has returned.
    static AudioCDText text{};
    static int tree, list;  // only borrowed, never touched
    // The integers only lend distinct, non-null addresses that last as long as the program. The
    // lambdas capture these pointers by value, so they stay usable after the return.
    auto* treePtr = reinterpret_cast<FS_Tree*>(&tree);
    auto* listPtr = reinterpret_cast<FS_List*>(&list);
    return {
        {"DstImageFilePath", [](BPRef r) { return BP_SetDstImageFilePath(r, "/tmp/x.qrz", 1); },
         kBadArgument},
        {"SrcImageFilePath", [](BPRef r) { return BP_SetSrcImageFilePath(r, "/tmp/x.qrz", 1, 0); },
         kBadArgument},
        {"SrcDevice", [](BPRef r) { return BP_SetSrcDevice(r, 5); }, kBadArgument},
        {"DstDevice", [](BPRef r) { return BP_SetDstDevice(r, kImage); }, kBadArgument},
        {"DataTree", [=](BPRef r) { return BP_SetDataTree(r, treePtr); }, kBadArgument},
        {"AudioList", [=](BPRef r) { return BP_SetAudioList(r, listPtr); }, kBadArgument},
        {"VideoList", [=](BPRef r) { return BP_SetVideoList(r, listPtr); }, kBadArgument},
        {"WriteSpeed", [](BPRef r) { return BP_SetWriteSpeed(r, kImage, 8); }, kBadArgument},
        {"BurnProof", [](BPRef r) { return BP_SetBurnProof(r, false); }, kBadArgument},
        {"Simulate", [](BPRef r) { return BP_SetSimulate(r, true); }, kBadArgument},
        {"CloseDisc", [](BPRef r) { return BP_SetCloseDisc(r, true); }, kBadArgument},
        {"DataDiscFormat", [](BPRef r) { return BP_SetDataDiscFormat(r, 514); }, kBadArgument},
        {"SAO", [](BPRef r) { return BP_SetSAO(r, true); }, kBadArgument},
        {"ThreadCreatorCallback",
         [](BPRef r) { return BP_SetThreadCreatorCallback(r, TC_ThreadCreateCB); }, kBadBurnHandle},
        {"ExpectCacheSize", [](BPRef r) { return BP_SetExpectCacheSize(r, 20000); },
         kBadBurnHandle},
        {"ISO9660_XA", [](BPRef r) { return BP_SetISO9660_XA(r, false); }, kBadBurnHandle},
        {"ISO9660_AppendAppleExt", [](BPRef r) { return BP_SetISO9660_AppendAppleExt(r, false); },
         kBadBurnHandle},
        {"ISO9660_VolumeNames",
         [](BPRef r) { return BP_SetISO9660_VolumeNames(r, "set", "sys", "pub", "prep"); },
         kBadBurnHandle},
        {"DiscAudio_CDText", [](BPRef r) { return BP_SetDiscAudio_CDText(r, &text); },
         kBadBurnHandle},
        {"EncodeCDText", [](BPRef r) { return BP_SetEncodeCDText(r, true); }, kBadBurnHandle},
        {"EjectSrcAfterFinishRead", [](BPRef r) { return BP_SetEjectSrcAfterFinishRead(r, true); },
         kBadBurnHandle},
        {"BurnProofType", [](BPRef r) { return BP_SetBurnProofType(r, 0); }, kBadBurnHandle},
        {"DVDPlusRWUsedBlocks", [](BPRef r) { return BP_SetDVDPlusRWUsedBlocks(r, 50000); },
         kBadBurnHandle},
        {"DVDPlusRWEraseType", [](BPRef r) { return BP_SetDVDPlusRWEraseType(r, 2, 100); },
         kBadBurnHandle},
        {"VerifyType", [](BPRef r) { return BP_SetVerifyType(r, 1); }, kBadBurnHandle},
        {"CreateMenu4VCD", [](BPRef r) { return BP_SetCreateMenu4VCD(r, true); }, kBadBurnHandle},
    };
}

TEST_F(BurnSettingsTest, UnknownHandlesGetTheirGroupsCode) {
    BP_RuntimeSharedData* otherShared = nullptr;
    const BPRef stale = BP_Create(kRouteToRecorders << 8 | kLayoutData, &otherShared, 1);
    BP_Delete(stale);
    // Four ways to be unknown: the zero handle, one that was deleted, a foreign number, and one
    // well beyond the ids handed out so far.
    const BPRef unknown[] = {0, stale, 0xDEADBEEF, ref + 1000};
    for (const Setter& setter : AllSetters()) {
        for (BPRef bad : unknown)
            EXPECT_EQ(setter.call(bad), setter.withoutHandle) << setter.name << " " << bad;
        // The same call succeeds on a live handle, which proves that the refusals above came from
        // the handle and not from the other arguments.
        EXPECT_EQ(setter.call(ref), 0) << setter.name;
    }
    // Tested apart from the table because a successful call takes ownership of the list, so each
    // call needs a malloc'ed list and a decision on who frees it.
    deviceRef* list = MallocList({kImage});
    EXPECT_EQ(BP_SetDstDriveList(stale, list, 1), kBadArgument);
    std::free(list);  // refused: still the caller's
}

TEST_F(BurnSettingsTest, MissingOrZeroArgumentsAreRefused) {
    // Two cases stand out. An empty destination path is accepted, while an empty source path is
    // refused. With both the handle and the CD-Text missing the answer is kBadBurnHandle, so the
    // handle is checked first.
    const struct {
        const char* name;
        std::function<int16_t()> call;
        int16_t expected;
    } cases[] = {
        {"no destination path", [&] { return BP_SetDstImageFilePath(ref, nullptr, 1); },
         kBadArgument},
        {"empty destination path", [&] { return BP_SetDstImageFilePath(ref, "", 1); }, 0},
        {"no source path", [&] { return BP_SetSrcImageFilePath(ref, nullptr, 1, 0); },
         kBadArgument},
        {"empty source path", [&] { return BP_SetSrcImageFilePath(ref, "", 1, 0); }, kBadArgument},
        {"source drive 0", [&] { return BP_SetSrcDevice(ref, 0); }, kBadArgument},
        {"destination drive 0", [&] { return BP_SetDstDevice(ref, 0); }, kBadArgument},
        {"no list", [&] { return BP_SetDstDriveList(ref, nullptr, 1); }, kBadArgument},
        {"no tree", [&] { return BP_SetDataTree(ref, nullptr); }, kBadArgument},
        {"no audio list", [&] { return BP_SetAudioList(ref, nullptr); }, kBadArgument},
        {"no video list", [&] { return BP_SetVideoList(ref, nullptr); }, kBadArgument},
        {"speed 0", [&] { return BP_SetWriteSpeed(ref, kImage, 0); }, kBadArgument},
        {"format 0", [&] { return BP_SetDataDiscFormat(ref, 0); }, kBadArgument},
        {"no CD-Text", [&] { return BP_SetDiscAudio_CDText(ref, nullptr); }, kBadArgument},
        {"no CD-Text nor handle", [&] { return BP_SetDiscAudio_CDText(0, nullptr); },
         kBadBurnHandle},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
}

TEST_F(BurnSettingsTest, EmptyListCountIsRefusedAndTheListStaysTheCallers) {
    deviceRef* list = MallocList({kImage});
    EXPECT_EQ(BP_SetDstDriveList(ref, list, 0), kBadArgument);
    // The handle must not have kept the pointer, or the free below and the one in TearDown would
    // release the same block twice.
    EXPECT_EQ(Pack().dstDriveList, nullptr);
    std::free(list);
}

TEST_F(BurnSettingsTest, DestinationListSetsEveryWriterInOrder) {
    // The list has to come from malloc, since the handle keeps this very block and releases it
    // later.
    deviceRef* list = MallocList({kImage, 77});  // 77: no such drive, so no profile
    ASSERT_EQ(BP_SetDstDriveList(ref, list, 2), 0);
    // Comparing addresses shows that the list is taken over and not copied.
    EXPECT_EQ(Pack().dstDriveList.get(), list);
    EXPECT_EQ(Pack().dstCount, 2);
    EXPECT_EQ(shared->numWriters, 2);
    const deviceRef expected[] = {kImage, 77};
    for (int i = 0; i < 2; ++i) {
        const BP_WriterRTInfo& w = shared->writers[i];
        EXPECT_EQ(w.deviceRef, expected[i]);
        EXPECT_EQ(w.phase, kPhasePreparing);
        EXPECT_EQ(w.actualBurnSpeed, 1);
        EXPECT_EQ(w.mediaProfile, 0);
    }
    // The handle has three writer records but the list names two, so the last must stay untouched.
    EXPECT_EQ(shared->writers[2].phase, kPhaseUnset);
}

// Four destinations do not fit three writer records. The code is the same as for an empty count,
// but ownership differs: here the handle already holds the list and the caller must not free it,
// whereas after a zero count or an unknown handle it is still the caller's. The return value alone
// does not tell the two apart.
TEST_F(BurnSettingsTest, MoreDestinationsThanWritersKeepsTheListButSetsNoWriter) {
    deviceRef* list = MallocList({kImage, 71, 72, 73});
    EXPECT_EQ(BP_SetDstDriveList(ref, list, 4), kBadArgument);
    EXPECT_EQ(Pack().dstDriveList.get(), list);  // freed by the handle
    EXPECT_EQ(Pack().dstCount, 4);
    EXPECT_EQ(shared->numWriters, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shared->writers[i].phase, kPhaseUnset);
}

// Replacing a list normally means freeing the old one. When both are the same block, that would
// leave the handle with freed memory, so the second call must keep the block; TearDown then frees
// it once.
TEST_F(BurnSettingsTest, SameListHandedAgainIsKeptOnce) {
    deviceRef* list = MallocList({kImage});
    ASSERT_EQ(BP_SetDstDriveList(ref, list, 1), 0);
    ASSERT_EQ(BP_SetDstDriveList(ref, list, 1), 0);
    EXPECT_EQ(Pack().dstDriveList.get(), list);
}

// The caller passes a plain value here, so the handle makes the list itself and there is nothing
// for the test to free.
TEST_F(BurnSettingsTest, SingleDestinationBecomesAOneEntryList) {
    ASSERT_EQ(BP_SetDstDevice(ref, kImage), 0);
    ASSERT_EQ(Pack().dstCount, 1);
    EXPECT_EQ(Pack().dstDriveList[0], kImage);
    EXPECT_EQ(shared->numWriters, 1);
    EXPECT_EQ(shared->writers[0].deviceRef, kImage);
}

TEST_F(BurnSettingsTest, WriteSpeedGoesToTheNamedDestinationOnly) {
    // The list comes first because setting it gives its writers speed 1 and makes them findable by
    // device.
    ASSERT_EQ(BP_SetDstDriveList(ref, MallocList({kImage, 77}), 2), 0);
    EXPECT_EQ(BP_SetWriteSpeed(ref, 77, 16), 0);
    EXPECT_EQ(BP_SetWriteSpeed(ref, 99, 24), 0);  // not a destination: nothing changes
    // Writer 0 keeps the 1 from the list, writer 1 has the 16 asked for 77, and writer 2 still has
    // 0 because the list of two never reached it.
    EXPECT_EQ(shared->writers[0].actualBurnSpeed, 1);
    EXPECT_EQ(shared->writers[1].actualBurnSpeed, 16);
    EXPECT_EQ(shared->writers[2].actualBurnSpeed, 0);
}

TEST_F(BurnSettingsTest, CDTextIsCopiedWhole) {
    AudioCDText text;
    // Every byte is filled, so apart from the title the fields checked here hold no terminator.
    // Only a copy of the whole structure brings them over; copying them as strings would run past
    // their ends.
    std::memset(&text, 'x', sizeof text);
    std::strcpy(text.title, "Title");
    text.arranger[159] = 'z';
    ASSERT_EQ(BP_SetDiscAudio_CDText(ref, &text), 0);
    // Wiping the source shows that the handle holds its own copy and not a pointer to the caller's
    // structure.
    std::memset(&text, 0, sizeof text);
    EXPECT_STREQ(Pack().discCDText.title, "Title");
    EXPECT_EQ(Pack().discCDText.performer[0], 'x');
    EXPECT_EQ(Pack().discCDText.arranger[159], 'z');
}

TEST_F(BurnSettingsTest, EachFlagSetterReachesItsOwnFlag) {
    // Each setter is paired with a pointer to the member it should change, so one loop can serve
    // them all. A new flag setter needs only a new row.
    const struct {
        int16_t (*set)(BPRef, bool);
        bool myBP_Pack::*flag;
    } cases[] = {
        {BP_SetBurnProof, &myBP_Pack::bBurnProof},
        {BP_SetSimulate, &myBP_Pack::bSimulate},
        {BP_SetCloseDisc, &myBP_Pack::bCloseDisc},
        {BP_SetSAO, &myBP_Pack::bSAO},
        {BP_SetISO9660_XA, &myBP_Pack::bISO9660XA},
        {BP_SetISO9660_AppendAppleExt, &myBP_Pack::bAppendAppleExt},
        {BP_SetEncodeCDText, &myBP_Pack::bEncodeCDText},
        {BP_SetEjectSrcAfterFinishRead, &myBP_Pack::bEjectSrcAfterRead},
        {BP_SetCreateMenu4VCD, &myBP_Pack::bCreateMenu4VCD},
    };
    // Takes a snapshot of all listed flags in table order, so that entry i belongs to cases[i].
    auto flags = [&] {
        std::vector<bool> values;
        for (const auto& c : cases)
            values.push_back(Pack().*c.flag);
        return values;
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The snapshot is taken anew in each round because earlier flips are not undone.
        std::vector<bool> expected = flags();
        // Flipping the present value makes the change visible whether the flag starts true, as
        // bBurnProof does, or false. A setter that wrote to another listed flag would differ from
        // the expected list in two places.
        expected[i] = !expected[i];
        ASSERT_EQ(cases[i].set(ref, expected[i]), 0) << i;
        EXPECT_EQ(flags(), expected) << i;  // this flag alone changed
    }
}

TEST_F(BurnSettingsTest, StoredValues) {
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345.
    ASSERT_EQ(BP_SetVerifyType(ref, 0x12345), 0);
    EXPECT_EQ(shared->verifyType, 0x2345u);
    ASSERT_EQ(BP_SetExpectCacheSize(ref, 20000), 0);
    EXPECT_EQ(shared->cacheSizeKB, 20000u);
    ASSERT_EQ(BP_SetDVDPlusRWEraseType(ref, 2, 4096), 0);
    EXPECT_EQ(Pack().dvdPlusRWEraseType, 2u);
    EXPECT_EQ(Pack().dvdPlusRWEraseBlocks, 4096u);
    ASSERT_EQ(BP_SetSrcImageFilePath(ref, "/images/in.iso", 3, 1234), 0);
    EXPECT_EQ(Pack().srcImagePath, "/images/in.iso");
    EXPECT_EQ(Pack().srcImageKind, 3u);
    EXPECT_EQ(Pack().srcImageBlocks, 1234u);
    ASSERT_EQ(BP_SetSrcDevice(ref, kImage), 0);
    EXPECT_EQ(Pack().srcDeviceRef, kImage);
}

TEST_F(BurnSettingsTest, VolumeNamesAreCopiedAndNullLeavesANameUnset) {
    // Copies the four names into strings, so a result stays as it was when the handle changes
    // later.
    auto names = [&] {
        const iso9660::VolumeNames& n = Pack().isoVolumeNames;
        return std::vector<std::string>{n.volumeSet, n.system, n.publisher, n.preparer};
    };
    EXPECT_EQ(names(), std::vector<std::string>(4));
    std::string publisher = "Publisher";
    ASSERT_EQ(BP_SetISO9660_VolumeNames(ref, "Set", "System", publisher.c_str(), "Preparer"), 0);
    // Changing the caller's string after the call shows that the handle does not refer to it.
    publisher.assign("changed");
    EXPECT_EQ(names(), (std::vector<std::string>{"Set", "System", "Publisher", "Preparer"}));
    // Each call replaces all four names. Null and an empty string both clear a name that was set
    // before; neither means to leave it alone.
    ASSERT_EQ(BP_SetISO9660_VolumeNames(ref, nullptr, "", nullptr, "Other"), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"", "", "", "Other"}));

    // Far too long for a string's built-in buffer, so copying it has to allocate memory.
    const std::string longName(4000, 'n');
    {
        testsupport::ScopedAllocationFailure failure(longName.size());
        // The long name stands third, behind two short ones that could be copied without trouble.
        // The check below therefore shows that no name is stored unless all of them could be
        // copied.
        EXPECT_EQ(BP_SetISO9660_VolumeNames(ref, "a", "b", longName.c_str(), "d"), kNoMemory);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"", "", "", "Other"}));
}

TEST_F(BurnSettingsTest, FailedPathCopyLeavesTheHandleAsItWas) {
    ASSERT_EQ(BP_SetDstImageFilePath(ref, "/out/first.qrz", 1), 0);
    ASSERT_EQ(BP_SetSrcImageFilePath(ref, "/in/first.qrz", 1, 10), 0);
    // Long enough that the copy needs memory from the heap, where the failure can strike.
    const std::string longPath(4000, 'p');
    {
        testsupport::ScopedAllocationFailure failure(longPath.size());
        // The kinds and block count passed here differ from the stored ones, so a setter that
        // wrote them before its path copy failed would be caught: the kinds must still be 1, not 2
        // or 7, and the blocks 10, not 99.
        EXPECT_EQ(BP_SetDstImageFilePath(ref, longPath.c_str(), 2), kNoMemory);
        EXPECT_EQ(BP_SetSrcImageFilePath(ref, longPath.c_str(), 7, 99), kNoMemory);
    }
    EXPECT_EQ(Pack().dstImagePath, "/out/first.qrz");
    EXPECT_EQ(Pack().dstImageKind, 1u);
    EXPECT_EQ(Pack().srcImagePath, "/in/first.qrz");
    EXPECT_EQ(Pack().srcImageKind, 1u);
    EXPECT_EQ(Pack().srcImageBlocks, 10u);
}

}  // namespace
