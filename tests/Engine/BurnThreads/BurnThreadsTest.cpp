// Whole burns through the read thread and the write threads, to emulated recorders and image
// files: what reaches the media, what the run-time record reports, and how failures and
// cancels end each destination.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Clock.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Planning/CopyCodes.h"
#include "Engine/Queries/DiscQueries.h"
#include "Platform/Emulator/Writing/BlockStore.h"
#include "Platform/Emulator/Writing/SequentialWriter.h"
#include "tests/Engine/BurnThreads/BurnRunFixture.h"
#include "tests/Engine/BurnThreads/NumberedProducer.h"
#include "tests/Engine/Device/RecordingCallbacks.h"
#include "tests/support/Sanitizers.h"
#include "tests/tools/imagetool/TreeFromFolder.h"

namespace {

using namespace engine_error;
using namespace platform::emulator;
using namespace std::chrono_literals;
using plantest::Burn;
using plantest::kCloseTrackSession;
using plantest::kSynchronizeCache;
using plantest::kWrite10;
using plantest::NumberedProducer;
using plantest::ReadAll;
using plantest::WithOpcode;

class BurnThreadsTest : public plantest::BurnRunFixture {
  protected:
    // `burn` copies `source` at once onto a blank CD-R, its log kept.
    void LoggedCopyAtOnce(Burn& burn, deviceRef source) {
        burn.shared->logFile = std::tmpfile();
        BP_SetSrcDevice(burn.ref, source);
        BP_SetSAO(burn.ref, true);
        BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    }
};

// The sense a writer kept is the one the drive reported.
void ExpectSense(const MMC_SenseData& kept, const Sense& reported, const std::string& what = "") {
    EXPECT_EQ(kept.key, reported.key) << what;
    EXPECT_EQ(kept.code, reported.asc) << what;
    EXPECT_EQ(kept.qualifier, reported.ascq) << what;
}

TEST_F(BurnThreadsTest, DestinationsGetEveryPlannedBlock) {
    for (uint32_t kind : {1u, 2u}) {
        Burn image(kRouteToImageFile, kLayoutData);
        const auto path = dir.Path() / ("image" + std::to_string(kind));
        BP_SetDataTree(image.ref, tree.get());
        BP_SetDataDiscFormat(image.ref, 512);
        BP_SetDstImageFilePath(image.ref, path.c_str(), kind);
        BP_SetDstDevice(image.ref, kImageFileDeviceRef);
        BurnToEnd(image);
        EXPECT_EQ(image.shared->writers[0].phase, kPhaseEnded) << kind;
        EXPECT_EQ(image.shared->writers[0].errorCode, 0) << kind;
        EXPECT_EQ(image.shared->writers[0].sectorsWritten, image.shared->totalBlocks) << kind;
        EXPECT_EQ(image.shared->cacheSizeKB, 8192u);
        EXPECT_GT(std::filesystem::file_size(path), 0u) << kind;
    }

    Burn burn(kRouteToRecorders, kLayoutData);
    const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
    SetRecorders(burn, {cd});
    burn.shared->logFile = std::tmpfile();
    BurnToEnd(burn);
    const std::string log = LogOf(burn);
    for (const char* line :
         {"=> Read thread start @ ", "=> Read thread finished @ ", "=> Write thread start @ ",
          "Burn Type : TAO\n   Media     : CD-R\n", "=> Write thread finished @ "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    const BP_WriterRTInfo& w = burn.shared->writers[0];
    EXPECT_EQ(w.phase, kPhaseEnded);
    EXPECT_EQ(w.errorCode, 0);
    EXPECT_EQ(burn.shared->readErrorCode, 0);
    EXPECT_EQ(w.sectorsWritten, burn.shared->totalBlocks);
    EXPECT_EQ(burn.shared->blocksRead, burn.shared->totalBlocks);
    const auto disc = ReadAll(Export(id, "cd") / "disc.iso");
    ASSERT_EQ(disc.size(), size_t{burn.shared->totalBlocks} * 2048);
    EXPECT_EQ(std::string(disc.data() + 16 * 2048 + 1, 5), "CD001");
}

TEST_F(BurnThreadsTest, RecordersOfDifferentSpeedsWriteEqualDiscs) {
    for (int count : {2, 3}) {
        Burn burn(kRouteToRecorders, kLayoutData, 3);
        const plantest::Recorders recorders = RecordersOfDifferentSpeeds(BlankKind::CdR, count);
        SetRecorders(burn, recorders.refs);
        EXPECT_EQ(HighestDriveBufferUsage(burn), 0)
            << count << ": several destinations leave the drive buffer, also while they burn";
        const std::vector<std::string>& ids = recorders.ids;
        const auto first = ReadAll(Export(ids[0], "m" + std::to_string(count) + "-0") / "disc.iso");
        ASSERT_FALSE(first.empty());
        for (int i = 0; i < count; ++i) {
            const BP_WriterRTInfo& w = burn.shared->writers[i];
            EXPECT_EQ(w.phase, kPhaseEnded) << count << " " << i;
            EXPECT_EQ(w.driveCacheUsage, 0) << "several destinations leave the drive buffer";
            EXPECT_EQ(
                ReadAll(Export(ids[i], "m" + std::to_string(count) + "-" + std::to_string(i)) /
                        "disc.iso"),
                first)
                << count << " " << i;
        }
    }
}

// One recorder alone shows how full its drive buffer is: a drive slower than the reading
// fills it.
TEST_F(BurnThreadsTest, SingleRecorderReportsItsDriveBuffer) {
    Burn burn(kRouteToRecorders, kLayoutData);
    SetRecorders(burn, {CdDrive(MakeBlankMedium(BlankKind::CdR))});
    Recorder()->SetWriteSpeedFault(0.05);
    ReplaceTrack(burn, std::make_unique<NumberedProducer>(3000), 3000);
    EXPECT_GT(HighestDriveBufferUsage(burn), 0);
    EXPECT_EQ(burn.shared->writers[0].phase, kPhaseEnded);
}

TEST_F(BurnThreadsTest, CopyFromASourceDriveGivesTwoEqualMedia) {
    std::string data(300 * 2048, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 13 + i / 2048);
    const auto iso = dir.WriteFile("source.iso", data);
    for (const bool sao : {false, true}) {
        std::string error;
        const deviceRef source =
            CdDrive(MakePressedMedium(iso.string(), PressedKind::CdRom, &error));
        Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy, 2);
        std::vector<std::string> ids;
        const deviceRef first = CdDrive(MakeBlankMedium(BlankKind::CdR));
        ids.push_back(id);
        const deviceRef second = CdDrive(MakeBlankMedium(BlankKind::CdRw));
        ids.push_back(id);
        BP_SetSrcDevice(burn.ref, source);
        BP_SetSAO(burn.ref, sao);
        ASSERT_EQ(BP_SetDstDriveList(burn.ref, testsupport::MallocList({first, second}), 2), kNone);
        BurnToEnd(burn);
        EXPECT_EQ(burn.shared->readErrorCode, 0) << sao;
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(burn.shared->writers[i].phase, kPhaseEnded) << sao << i;
            const auto disc = ReadAll(
                Export(ids[i], "copy" + std::to_string(sao) + std::to_string(i)) / "disc.iso");
            // A pressed disc has no run-out: track at once too, every block is copied.
            ASSERT_GE(disc.size(), data.size()) << sao << i;
            EXPECT_EQ(std::string(disc.data(), data.size()), data) << sao << i;
        }
    }
}

// Audio blocks the source drive cannot read go onto both copies as silence, which still
// finish; the run-time record and the log tell how many there were, the first and its track.
// A write pass takes those of its read pass first.
TEST_F(BurnThreadsTest, UnreadableAudioBlocksAreCountedAndTheCopiesFinish) {
    const auto medium = SourceCd({{0, 300, true}, {300, 300, true}}, 600);
    const deviceRef source = CdDrive(medium);
    Recorder()->AddUnreadableBlocks(299);  // a track's last block, on a disc without run-out
    Recorder()->AddUnreadableBlocks(400, 3);
    Recorder()->AddUnreadableBlocks(590, 1);  // before the last 2 blocks: counted too
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy, 2);
    burn.shared->logFile = std::tmpfile();
    const deviceRef first = CdDrive(MakeBlankMedium(BlankKind::CdR));
    const deviceRef second = CdDrive(MakeBlankMedium(BlankKind::CdR));
    BP_SetSrcDevice(burn.ref, source);
    BP_SetSAO(burn.ref, true);
    ASSERT_EQ(BP_SetDstDriveList(burn.ref, testsupport::MallocList({first, second}), 2), kNone);
    BurnToEnd(burn);
    EXPECT_EQ(burn.shared->readErrorCode, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(burn.shared->writers[i].phase, kPhaseEnded) << i;
        EXPECT_EQ(burn.shared->writers[i].errorCode, 0) << i;
    }
    const BP_UnreadableBlocks& found = burn.shared->unreadable;
    EXPECT_EQ(found.count, 5u);
    EXPECT_EQ(found.first, 299u);
    EXPECT_EQ(found.firstTrack, 1u);
    const std::string log = LogOf(burn);
    EXPECT_NE(log.find("Unreadable source blocks written as silence: 5, the first at block 299 "
                       "(track 1)"),
              std::string::npos)
        << log;

    Burn write(kRouteImageFileToRecorders, kLayoutDeviceCopy);
    ASSERT_EQ(BP_SetSrcUnreadableBlocks(write.ref, &found), kNone);
    EXPECT_EQ(write.shared->unreadable.count, 5u);
    EXPECT_EQ(write.shared->unreadable.first, 299u);
    EXPECT_EQ(BP_SetSrcUnreadableBlocks(write.ref, nullptr), kBadArgument);
    EXPECT_EQ(BP_SetSrcUnreadableBlocks(0, &found), kBadBurnHandle);
}

// A track's last two blocks that do not read are its run-out only where a track written track
// at once has one: before its next track's pre-gap, on a disc that does not show it was
// written at once. There they are left out or read as zeros, and the result says so; on a
// gapless disc (only written at once), and at a session's end whose lead-out follows the last
// track's blocks, they are the track's own, copied as silence and counted. One of a data
// track's two run-out blocks alone is its run-out, named by its block. Alike directly track at
// once, at once, and in a read pass to an image, whose write pass takes what it found.
TEST_F(BurnThreadsTest, UnreadLastBlocksAreRunOutOnlyWhereTheSourceCanHaveOne) {
    using Tracks = std::vector<std::tuple<uint32_t, uint32_t, bool>>;
    const struct {
        const char* name;
        Tracks tracks;
        uint32_t leadOut;
        uint32_t preGap;       // track 2's index 0 blocks
        uint32_t firstUnread;  // the first of the blocks that do not read
        uint32_t count;        // blocks copied as silence
        std::vector<std::pair<uint16_t, uint32_t>> runOuts;
        uint32_t unread = 2;                // blocks that do not read
        uint32_t runOutBlock = 0xFFFFFFFF;  // the one run-out block named
    } cases[] = {
        {"gapless, track 1's end", {{0, 300, true}, {300, 300, true}}, 600, 0, 298, 2, {}},
        {"the session's end", {{0, 452, true}, {452, 300, true}}, 752, 150, 750, 2, {}},
        {"the end of a session written at once",
         {{0, 300, true}, {300, 300, true}},
         600,
         0,
         598,
         2,
         {}},
        {"before a pre-gap", {{0, 452, true}, {452, 300, true}}, 752, 150, 300, 0, {{1, 2}}},
        {"a data track's last run-out block",
         {{0, 302, false}, {452, 300, true}},
         752,
         150,
         301,
         0,
         {{1, 1}},
         1,
         301},
        {"a data track's first run-out block",
         {{0, 302, false}, {452, 300, true}},
         752,
         150,
         300,
         0,
         {{1, 1}},
         1,
         300},
    };
    const struct {
        const char* name;
        uint32_t route;
        bool sao;
    } routes[] = {{"track at once", kRouteDriveToRecorders, false},
                  {"at once", kRouteDriveToRecorders, true},
                  {"read pass", kRouteDriveToImageFile, false}};
    for (const auto& c : cases) {
        for (const auto& r : routes) {
            SCOPED_TRACE(std::string(c.name) + ", " + r.name);
            auto medium = SourceCd(c.tracks, c.leadOut);
            medium->tracks[1].pregap = c.preGap;
            const deviceRef source = CdDrive(medium);
            Recorder()->AddUnreadableBlocks(c.firstUnread, c.unread);
            Burn burn(r.route, kLayoutDeviceCopy);
            BP_SetSrcDevice(burn.ref, source);
            BP_SetSAO(burn.ref, r.sao);
            if (r.route == kRouteDriveToImageFile) {
                BP_SetDstImageFilePath(burn.ref, (dir.Path() / "read.qrz").c_str(), 1);
                BP_SetDstDevice(burn.ref, kImageFileDeviceRef);
            } else {
                BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
            }
            BurnToEnd(burn);
            EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
            const BP_UnreadableBlocks& found = burn.shared->unreadable;
            EXPECT_EQ(found.count, c.count);
            if (c.count != 0)
                EXPECT_EQ(found.first, c.firstUnread);
            std::vector<std::pair<uint16_t, uint32_t>> runOuts;
            for (const BP_RunOutTaken& taken : found.runOuts)
                runOuts.emplace_back(taken.track, taken.blocks);
            EXPECT_EQ(runOuts, c.runOuts);
            if (found.runOuts.size() == 1)
                EXPECT_EQ(found.runOuts.front().block, c.runOutBlock);
        }
    }
}

// An audio block inside a track's INDEX 00 pre-gap that does not read is that track's, though
// the track before reads it; index 0 still begins where the source has it (readable blocks of
// it lie on both sides), so the result names no index point.
TEST_F(BurnThreadsTest, AnUnreadableBlockInAPreGapIsNamedWithItsTrack) {
    auto medium = SourceCd({{0, 452, true}, {452, 300, true}}, 752);
    medium->tracks[1].pregap = 150;
    const deviceRef source = CdDrive(medium);
    Recorder()->AddUnreadableBlocks(400);
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    LoggedCopyAtOnce(burn, source);
    BurnToEnd(burn);
    EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
    const BP_UnreadableBlocks& found = burn.shared->unreadable;
    EXPECT_EQ(found.count, 1u);
    EXPECT_EQ(found.first, 400u);
    EXPECT_EQ(found.firstTrack, 2u);
    EXPECT_TRUE(found.indexes.empty());
    const std::string log = LogOf(burn);
    EXPECT_NE(log.find("Unreadable source blocks written as silence: 1, the first at block 400 "
                       "(track 2)"),
              std::string::npos)
        << log;
}

// Index points the plan could not place exactly travel in the run-time record and the log,
// after those a read pass carried.
TEST_F(BurnThreadsTest, IndexPointsBesideUnreadableBlocksAreNamedInTheRecordAndTheLog) {
    auto medium = SourceCd({{0, 452, true}, {452, 300, true}}, 752);
    medium->tracks[1].pregap = 100;
    medium->tracks[1].indexes = {600};
    const deviceRef source = CdDrive(medium);
    Recorder()->AddUnreadableBlocks(352);  // index 0's first block
    Recorder()->AddUnreadableBlocks(599);  // just before index 2
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    LoggedCopyAtOnce(burn, source);
    const BP_UnreadableBlocks carried{0, kNoErrorBlock, 0, {}, {{1, 2, true}}};
    ASSERT_EQ(BP_SetSrcUnreadableBlocks(burn.ref, &carried), kNone);
    BurnToEnd(burn);
    EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
    const BP_UnreadableBlocks& found = burn.shared->unreadable;
    EXPECT_EQ(found.count, 2u);
    std::vector<std::tuple<uint16_t, uint8_t, bool>> indexes;
    for (const BP_IndexUnsure& index : found.indexes)
        indexes.emplace_back(index.track, index.index, index.lost);
    EXPECT_EQ(indexes, (std::vector<std::tuple<uint16_t, uint8_t, bool>>{
                           {1, 2, true}, {2, 0, false}, {2, 2, false}}));
    const std::string log = LogOf(burn);
    EXPECT_NE(log.find("Index 0 of track 2 beside unreadable source blocks"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Index 2 of track 1 not found beside unreadable source blocks"),
              std::string::npos)
        << log;
}

// A data block the source drive cannot read ends the copy: the writer and the log name the
// block and its track.
TEST_F(BurnThreadsTest, AnUnreadableDataBlockIsNamedWithItsTrack) {
    const deviceRef source = CdDrive(SourceCd({{0, 300, true}, {450, 300, false}}, 750));
    Recorder()->AddUnreadableBlocks(700);
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    LoggedCopyAtOnce(burn, source);
    BurnToEnd(burn);
    EXPECT_EQ(burn.shared->readErrorCode, kSourceReadFailed);
    const BP_WriterRTInfo& w = burn.shared->writers[0];
    EXPECT_EQ(w.errorCode, kSourceReadFailed);
    EXPECT_EQ(w.errorBlock, 700u);
    EXPECT_EQ(w.errorTrack, 2u);
    const std::string log = LogOf(burn);
    EXPECT_NE(log.find("Unreadable source block: 700 (track 2)"), std::string::npos) << log;
}

// Unread blocks over a data track's end and the start of the audio pre-gap after it leave the
// pre-gap unsure, placed from the earliest block it can begin at: the data block that ends the
// copy is still the data track's, which read it as its own.
TEST_F(BurnThreadsTest, AnUnreadableDataBlockBeforeAnUnsurePreGapIsTheDataTracks) {
    auto medium = SourceCd({{0, 452, false}, {452, 300, true}}, 752);
    medium->tracks[1].pregap = 150;
    const deviceRef source = CdDrive(medium);
    Recorder()->AddUnreadableBlocks(282, 40);
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    LoggedCopyAtOnce(burn, source);
    BurnToEnd(burn);
    EXPECT_EQ(burn.shared->readErrorCode, kSourceReadFailed);
    const BP_WriterRTInfo& w = burn.shared->writers[0];
    EXPECT_EQ(w.errorBlock, 282u);
    EXPECT_EQ(w.errorTrack, 1u);
    const std::string log = LogOf(burn);
    EXPECT_NE(log.find("Unreadable source block: 282 (track 1)"), std::string::npos) << log;
}

// Several recorders, too, begin only once the cache was first full: a data block that does not
// read before then ends the copy, at once and track at once, with every blank as it was, each
// writer telling the reader's code and block.
TEST_F(BurnThreadsTest, AnUnreadableDataBlockInTheFirstFillLeavesEveryBlankUntouched) {
    constexpr uint32_t kUnread = 2000;
    for (const bool sao : {false, true}) {
        SCOPED_TRACE(sao);
        const deviceRef source = CdDrive(SourceCd({{0, 3000, false}}, 3000));
        Recorder()->AddUnreadableBlocks(kUnread);
        Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy, 2);
        const plantest::Recorders recorders = BlankCdRecorders(2);
        BP_SetSrcDevice(burn.ref, source);
        BP_SetSAO(burn.ref, sao);
        ASSERT_EQ(BP_SetDstDriveList(burn.ref, testsupport::MallocList(recorders.refs), 2), kNone);
        BurnToEnd(burn);
        ASSERT_GT(burn.shared->cacheSizeKB * 1024 / 2352, kUnread) << "within the first fill";
        EXPECT_EQ(burn.shared->readErrorCode, kSourceReadFailed);
        for (int i = 0; i < 2; ++i) {
            const BP_WriterRTInfo& w = burn.shared->writers[i];
            EXPECT_EQ(w.errorCode, kSourceReadFailed) << i;
            EXPECT_EQ(w.errorBlock, kUnread) << i;
            EXPECT_EQ(w.sectorsWritten, 0u) << i;
            EXPECT_EQ(w.discEnd.kind, DiscEnd::kBlank) << i;
            EXPECT_EQ(registry->Recorder(recorders.ids[i])->CurrentMedium()->status,
                      DiscStatus::Blank)
                << i;
        }
    }
}

// A reader that takes no commands: the read thread reads its disc through the node while the
// write threads write both recorders.
// A source ejected after reading is announced as a changed disc to be read again, so the
// drive list stops showing the disc that left.
TEST_F(BurnThreadsTest, SourceEjectedAfterReadingIsAnnouncedForAReRead) {
    static fakes::RecordingCallbacks callbacks;  // installed callbacks stay for the process
    static const bool installed = (callbacks.Install(), true);
    ASSERT_TRUE(installed);
    const auto iso = dir.WriteFile("source.iso", std::string(300 * 2048, 'e'));
    std::string error;
    const deviceRef source = CdDrive(MakePressedMedium(iso.string(), PressedKind::CdRom, &error));
    const std::string sourceId = id;
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    BP_SetSrcDevice(burn.ref, source);
    BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    BP_SetEjectSrcAfterFinishRead(burn.ref, true);
    BurnToEnd(burn);
    EXPECT_EQ(burn.shared->writers[0].phase, kPhaseEnded);
    std::vector<int> flags;
    for (const fakes::DiscChange& change : callbacks.DiscChanges())
        if (change.ref == source)
            flags.push_back(change.flag);
    EXPECT_EQ(flags, std::vector<int>{1});
    EXPECT_TRUE(registry->Recorder(sourceId)->TrayOpen()) << "the disc left";
}

TEST_F(BurnThreadsTest, PlainReaderDiscsReachTwoRecordersThroughTheNode) {
    std::string pattern(300 * 2048, '\0');
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(i * 7 + i / 2048);
    // A DVD's used size comes from its file system.
    pattern.replace(16 * 2048, 2048, testsupport::IsoVolumeDescriptor(300));
    const auto iso = dir.WriteFile("reader.iso", pattern);
    for (const PressedKind kind : {PressedKind::CdRom, PressedKind::DvdRom}) {
        const bool cd = kind == PressedKind::CdRom;
        std::string error;
        const deviceRef reader = PlainReader(MakePressedMedium(iso.string(), kind, &error));
        Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy, 2);
        const deviceRef cdR = CdDrive(MakeBlankMedium(BlankKind::CdR));
        const std::string cdRId = id;
        const deviceRef cdRw = CdDrive(MakeBlankMedium(BlankKind::CdRw));
        const std::string ids[2] = {cdRId, id};
        BP_SetSrcDevice(burn.ref, reader);
        ASSERT_EQ(BP_SetDstDriveList(burn.ref, testsupport::MallocList({cdR, cdRw}), 2), kNone);
        BurnToEnd(burn);
        EXPECT_EQ(burn.shared->readErrorCode, 0) << cd;
        // A CD's last two blocks count as run-out; a DVD's used size is copied whole.
        const size_t kept = pattern.size() - (cd ? 2 * 2048 : 0);
        for (const std::string& recorder : ids) {
            const auto disc =
                ReadAll(Export(recorder, "reader" + std::to_string(cd) + recorder) / "disc.iso");
            ASSERT_GE(disc.size(), kept) << cd << recorder;
            EXPECT_EQ(std::string(disc.data(), kept), pattern.substr(0, kept)) << cd << recorder;
        }
    }
}

TEST_F(BurnThreadsTest, WriteErrorEndsOnlyItsDestination) {
    Burn burn(kRouteToRecorders, kLayoutData, 3);
    std::vector<deviceRef> refs;
    for (int i = 0; i < 3; ++i)
        refs.push_back(CdDrive(MakeBlankMedium(BlankKind::CdR)));
    // No retry cures a medium error: the last recorder fails at its first WRITE.
    Recorder()->InjectCheckCondition(sense::kWriteError, 100000, 0x2A);
    SetRecorders(burn, {refs[0], refs[1], refs[2]});
    burn.shared->logFile = std::tmpfile();
    bool abortSeenEarly = false;
    // What each disc holds, read as the windows read it: once its writer is done, while the
    // others may still write.
    DiscEnd seen[3] = {DiscEnd::kNotRead, DiscEnd::kNotRead, DiscEnd::kNotRead};
    BurnToEnd(burn, [&] {
        for (int i = 0; i < 3; ++i)
            if (burn.shared->writers[i].bWriteThreadDone.load(std::memory_order_acquire))
                seen[i] = burn.shared->writers[i].discEnd.kind;
        if (!burn.shared->bAbort.load())
            return;
        for (int i = 0; i < 3; ++i) {
            const int16_t phase = burn.shared->writers[i].phase.load();
            abortSeenEarly |= phase != kPhaseEnded && phase != kPhaseEndedWithError;
        }
    });
    const DiscEnd ends[3] = {DiscEnd::kComplete, DiscEnd::kComplete, DiscEnd::kBlank};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(burn.shared->writers[i].discEnd.kind, ends[i]) << i;
        // Once a writer is done, its disc's state is final.
        EXPECT_TRUE(seen[i] == DiscEnd::kNotRead || seen[i] == ends[i]) << i;
    }
    EXPECT_FALSE(abortSeenEarly) << "the stop comes only once all three ended";
    EXPECT_NE(LogOf(burn).find("Write thread finished with ERROR!!! @ "), std::string::npos);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(burn.shared->writers[i].phase, kPhaseEnded) << i;
        EXPECT_EQ(burn.shared->writers[i].sectorsWritten, burn.shared->totalBlocks) << i;
    }
    const BP_WriterRTInfo& failed = burn.shared->writers[2];
    EXPECT_EQ(failed.phase, kPhaseEndedWithError);
    EXPECT_EQ(failed.errorCode, kRecorderWriteFailed);
    ExpectSense(failed.curSense, sense::kWriteError);
    EXPECT_TRUE(burn.shared->bAbort);
}

// A producer that fails after its first blocks, as a drive does at an unreadable block.
class FailingProducer final : public DPM_Base {
  public:
    explicit FailingProducer(uint32_t blocks, uint32_t goodBlocks) : good_(goodBlocks) {
        blockSize_ = 2048;
        totalBlocks_ = blocks;
    }
    uint32_t PrepareAll(uint16_t*, DPM_ProgressProc, void*) override { return totalBlocks_; }
    int NextBlocks(void*, uint32_t, uint32_t count, uint32_t* got) override {
        if (good_ == 0)
            return -1;
        *got = std::min(count, good_);
        good_ -= *got;
        delivered_ += *got;
        return 0;
    }
    int GetCurrentSenseCode(MMC_SenseData* sense) override {
        *sense = MMC_SenseData{0x03, 0x11, 0x00};
        return 0;
    }
    bool GetFailedBlock(uint32_t* block) override {
        *block = kSourceStart + delivered_;
        return true;
    }
    static constexpr uint32_t kSourceStart = 4500;

  private:
    uint32_t good_;
    uint32_t delivered_ = 0;
};

TEST_F(BurnThreadsTest, FailedOrShortSourceFailsEveryWriterWithoutClosing) {
    const struct {
        uint32_t goodBlocks;
        uint32_t delivered;  // the producer's own count
        int32_t readError, writerError;
        MMC_SenseData sense;  // the writers tell the reader's sense and block
        uint32_t block;
    } cases[] = {
        {1200,
         3000,
         kSourceReadFailed,
         kSourceReadFailed,
         {0x03, 0x11, 0x00},
         FailingProducer::kSourceStart + 1200},
        {3000, 1000, 0, kDestinationWriteFailed, {}, kNoErrorBlock},  // fewer than planned
    };
    for (const auto& c : cases) {
        Burn burn(kRouteToRecorders, kLayoutData, 2);
        const deviceRef a = CdDrive(MakeBlankMedium(BlankKind::CdR));
        const std::string idA = id;
        const deviceRef b = CdDrive(MakeBlankMedium(BlankKind::CdR));
        SetRecorders(burn, {a, b});
        ReplaceTrack(burn, std::make_unique<FailingProducer>(c.delivered, c.goodBlocks), 3000);
        BurnToEnd(burn);
        EXPECT_EQ(burn.shared->readErrorCode, c.readError);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(burn.shared->writers[i].phase, kPhaseEndedWithError) << i;
            EXPECT_EQ(burn.shared->writers[i].errorCode, c.writerError) << i;
            EXPECT_EQ(burn.shared->writers[i].curSense, c.sense) << i;
            EXPECT_EQ(burn.shared->writers[i].errorBlock, c.block) << i;
        }
        EXPECT_NE(registry->Recorder(idA)->CurrentMedium()->lastSession, SessionState::Complete)
            << "a failed source never closes the session";
    }
}

// Files that change between the layout and their streaming: the disc is still finished as
// planned, but the burn ends with -1322 and the run-time record and the burn log name each
// file with what happened to it. They change before the burn starts, or while it streams: the
// writer held at its first block, the reader still in a leading file larger than the cache,
// which then grows as a file being written does.
TEST_F(BurnThreadsTest, SourceFilesChangedBeforeOrWhileStreamingFailTheFinishedBurn) {
    constexpr size_t kLeadBytes = 16'000 * 2048;  // far more than the cache holds
    for (const bool whileStreaming : {false, true}) {
        const auto folder = dir.Path() / (whileStreaming ? "streaming" : "source");
        std::filesystem::create_directories(folder);
        const struct {
            const char* name;
            size_t bytes;
            const char* problem;  // nullptr: streamed as laid out
        } files[] = {
            {"a-lead.bin", whileStreaming ? kLeadBytes : 2048, whileStreaming ? "grew" : nullptr},
            {"kept.txt", 5000, nullptr},
            {"shrinks.bin", 9000, "shrank"},
            {"grows.bin", 3000, "grew"},
            {"vanishes.txt", 4000, "missing"},
        };
        for (const auto& f : files)
            std::ofstream(folder / f.name, std::ios::binary) << std::string(f.bytes, 'q');
        FS_TreePtr layout = TreeFromFolder(folder, "Disc");
        ASSERT_TRUE(layout);
        Burn burn(kRouteToRecorders, kLayoutData);
        const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
        const std::string cdId = id;
        SetRecorders(burn, layout.get(), {cd});
        burn.shared->logFile = std::tmpfile();
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        const auto change = [&folder, whileStreaming] {
            if (whileStreaming)
                std::ofstream(folder / "a-lead.bin", std::ios::app) << std::string(40'000, 'g');
            std::filesystem::resize_file(folder / "shrinks.bin", 100);
            std::filesystem::resize_file(folder / "grows.bin", 7000);
            std::filesystem::remove(folder / "vanishes.txt");
        };
        if (whileStreaming) {
            Recorder()->PauseWritesAt(0);
            StartBurn(burn);
            ASSERT_TRUE(Recorder()->WaitUntilPaused(kLimit));
            change();
            Recorder()->ResumeWrites();
            WaitForEnd(burn, [] {});
        } else {
            change();
            BurnToEnd(burn);
        }

        const BP_WriterRTInfo& w = burn.shared->writers[0];
        EXPECT_EQ(w.errorCode, kSourceFileNotFound) << whileStreaming;
        EXPECT_EQ(w.phase, kPhaseEndedWithError) << whileStreaming;
        EXPECT_EQ(burn.shared->readErrorCode, 0) << whileStreaming;
        EXPECT_EQ(w.sectorsWritten, burn.shared->totalBlocks) << "the disc is written as planned";
        EXPECT_EQ(registry->Recorder(cdId)->CurrentMedium()->sessions.size(), 1u)
            << "the session is closed as planned";
        std::map<std::string, std::string> reported;
        for (const FS_SourceProblem& p : burn.shared->sourceProblems)
            reported[std::filesystem::path(p.path).filename().string()] =
                FS_SourceProblemText(p.kind);
        const std::string log = LogOf(burn);
        for (const auto& f : files) {
            if (f.problem == nullptr) {
                EXPECT_EQ(reported.count(f.name), 0u) << f.name;
                continue;
            }
            EXPECT_EQ(reported[f.name], f.problem) << f.name << whileStreaming;
            const std::string line =
                std::string("Source file ") + f.problem + ": " + (folder / f.name).string();
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        }
        // What went onto the disc in place of the file that vanished.
        EXPECT_NE(log.find("vanishes.txt: zeros in its place on the disc\n"), std::string::npos)
            << log;
        EXPECT_EQ(burn.shared->sourceProblems.size(), whileStreaming ? 4u : 3u);
    }
}

// Files of tens of kilobytes are opened and read side by side, several to a cache block. Those
// that cannot be opened or changed since the layout are reported as reading them in turn
// reports them: in stream order, each with its error, and the disc is still written as planned.
TEST_F(BurnThreadsTest, SourceFilesReadSideBySideAreReportedInStreamOrder) {
    const auto folder = dir.Path() / "side-by-side";
    std::filesystem::create_directories(folder);
    constexpr int kFiles = 48;
    const auto name = [](int i) { return "f" + std::to_string(100 + i) + ".bin"; };
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(folder / name(i), std::ios::binary)
            << std::string(20'000 + 1'000 * size_t(i), char('a' + i % 26));
    FS_TreePtr layout = TreeFromFolder(folder, "Disc");
    ASSERT_TRUE(layout);
    Burn burn(kRouteToRecorders, kLayoutData);
    SetRecorders(burn, layout.get(), {CdDrive(MakeBlankMedium(BlankKind::CdR))});
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    const struct {
        int file;
        const char* kind;
        int error;
    } expected[] = {{7, "missing", ENOENT},
                    {8, "missing", EISDIR},
                    {21, "shrank", 0},
                    {22, "grew", 0},
                    {40, "missing", ENOENT}};
    std::filesystem::remove(folder / name(7));
    std::filesystem::remove(folder / name(8));
    std::filesystem::create_directory(folder / name(8));
    std::filesystem::resize_file(folder / name(21), 100);
    std::filesystem::resize_file(folder / name(22), 90'000);
    std::filesystem::remove(folder / name(40));
    BurnToEnd(burn);

    const BP_WriterRTInfo& w = burn.shared->writers[0];
    EXPECT_EQ(w.errorCode, kSourceFileNotFound);
    EXPECT_EQ(burn.shared->readErrorCode, 0);
    EXPECT_EQ(w.sectorsWritten, burn.shared->totalBlocks) << "the disc is written as planned";
    const auto& problems = burn.shared->sourceProblems;
    ASSERT_EQ(problems.size(), std::size(expected));
    for (size_t k = 0; k < problems.size(); ++k) {
        EXPECT_EQ(problems[k].path, (folder / name(expected[k].file)).string()) << k;
        EXPECT_STREQ(FS_SourceProblemText(problems[k].kind), expected[k].kind) << k;
        EXPECT_EQ(problems[k].error, expected[k].error) << k;
    }
}

// A burn cancelled while its reader is inside a stream of files read side by side (the cache
// full, the recorder held at its first block) leaves no descriptor of them open once deleted.
TEST_F(BurnThreadsTest, CancelWhileFilesAreReadSideBySideLeavesNoDescriptorOpen) {
    const auto folder = dir.Path() / "many";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 1200; ++i)  // 48 MB: more than the cache holds
        std::ofstream(folder / ("f" + std::to_string(i)), std::ios::binary)
            << std::string(40'000, char('a' + i % 26));
    FS_TreePtr layout = TreeFromFolder(folder, "Disc");
    ASSERT_TRUE(layout);
    const auto descriptors = [] {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    };
    const size_t before = descriptors();
    {
        Burn burn(kRouteToRecorders, kLayoutData);
        auto medium = MakeBlankMedium(BlankKind::CdR);
        KeepDigestOnly(*medium);  // no store file of the medium's own
        SetRecorders(burn, layout.get(), {CdDrive(std::move(medium))});
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        Recorder()->PauseWritesAt(0);
        CancelAtPausedWrite(burn);
        EXPECT_GT(burn.shared->blocksRead.load(), 0u);
        EXPECT_LT(burn.shared->blocksRead.load(), burn.shared->totalBlocks.load())
            << "cancelled inside the stream";
        EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
    }
    EXPECT_EQ(descriptors(), before);
}

TEST_F(BurnThreadsTest, CancelDuringRetriedWriteEndsWithoutError) {
    Burn burn(kRouteToRecorders, kLayoutData);
    const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
    Recorder()->PauseWritesAt(64);
    SetRecorders(burn, {cd});
    CancelAtPausedWrite(burn);
    EXPECT_TRUE(BP_HasBurnEnded(burn.shared));
    EXPECT_EQ(burn.shared->writers[0].phase, kPhaseEnded);
    EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
}

// A cancel while the writer retries a chunk ends the burn without an error. The chunk the
// cancel cut short is not counted as written: a track of which nothing was written is left
// as it is, one with data on the disc is closed.
TEST_F(BurnThreadsTest, CancelWhileAChunkIsRetriedEndsWithoutError) {
    const Sense kLongWriteInProgress{sense::kNotReady, 0x04, 0x08, {}, {}};
    const Sense kAbortedCommand{0x0B, 0x00, 0x00, {}, {}};  // a medium error is not retried
    constexpr uint32_t kThirdCacheBlock = 2 * 256;
    const struct {
        const char* what;
        Sense sense;
        uint32_t retriedAt;  // a block of the retried WRITE
        uint32_t written;    // the cache blocks before it
    } cases[] = {
        {"first chunk, aborted command", kAbortedCommand, 0, 0},
        {"first chunk, long write in progress", kLongWriteInProgress, 0, 0},
        {"mid-track, aborted command", kAbortedCommand, kThirdCacheBlock + 64, kThirdCacheBlock},
        {"mid-track, long write in progress", kLongWriteInProgress, kThirdCacheBlock + 64,
         kThirdCacheBlock},
    };
    for (const auto& c : cases) {
        // At a hundredth of the fixture's pace the writer's 240-second retry window outlasts
        // any wait of the test: only the cancel ends the retries.
        testsupport::ScaledClock slower{10.0};
        engine::ScopedClock useSlower{slower};
        Burn burn(kRouteToRecorders, kLayoutData);
        SetRecorders(burn, {CdDrive(MakeBlankMedium(BlankKind::CdR))});
        Recorder()->PauseWritesAt(c.retriedAt);
        ReplaceTrack(burn, std::make_unique<NumberedProducer>(3000), 3000);
        CancelWhileRetried(burn, c.sense, 3);
        const BP_WriterRTInfo& w = burn.shared->writers[0];
        EXPECT_EQ(w.phase, kPhaseEnded) << c.what;
        EXPECT_EQ(w.errorCode, 0) << c.what;
        EXPECT_EQ(w.sectorsWritten, c.written) << c.what;
        const auto log = Log();
        EXPECT_EQ(WithOpcode(log, kSynchronizeCache).empty(), c.written == 0) << c.what;
        EXPECT_EQ(WithOpcode(log, kCloseTrackSession).empty(), c.written == 0) << c.what;
    }
}

// The writer stalls mid-track for longer than the drive's buffer lasts. Under buffer-underrun
// protection the drive waits and the track goes on at its next writable address: the disc is
// whole. Without it the stream is lost and the burn fails with the drive's sense.
TEST_F(BurnThreadsTest, AWriterThatStallsMidTrackGoesOnOnlyUnderUnderrunProtection) {
    constexpr uint32_t kBlocks = 1000;
    constexpr uint32_t kStalledAt = 40;  // in the second WRITE: the drive is recording
    for (const bool protection : {true, false}) {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetRecorders(burn, {CdDrive(MakeBlankMedium(BlankKind::CdR))});
        const std::string cdId = id;
        BP_SetBurnProof(burn.ref, protection);
        ReplaceTrack(burn, std::make_unique<NumberedProducer>(kBlocks), kBlocks);
        Recorder()->PauseWritesAt(kStalledAt);
        StartBurn(burn);
        ASSERT_TRUE(Recorder()->WaitUntilPaused(kLimit));
        engine::CurrentClock().SleepMs(10'000);  // the drive's time
        Recorder()->ResumeWrites();
        WaitForEnd(burn, [] {});
        const BP_WriterRTInfo& w = burn.shared->writers[0];
        if (!protection) {
            EXPECT_EQ(w.errorCode, kRecorderWriteFailed);
            EXPECT_EQ(w.phase, kPhaseEndedWithError);
            EXPECT_NE(w.curSense.key, 0);
            continue;
        }
        EXPECT_EQ(w.errorCode, 0);
        EXPECT_EQ(w.phase, kPhaseEnded);
        EXPECT_EQ(w.sectorsWritten, kBlocks);
        const auto writes = WithOpcode(Log(), kWrite10);
        for (size_t i = 1; i < writes.size(); ++i)
            EXPECT_NE(writes[i].cdb, writes[i - 1].cdb) << "no WRITE was sent twice";
        EXPECT_EQ(ReadAll(Export(cdId, "stalled") / "disc.iso"),
                  plantest::ExpectedData(kBlocks, 0));
    }
}

// The only writer fails: the read thread, waiting on a full cache that no one empties any
// more, sees the burn stopped and ends.
TEST_F(BurnThreadsTest, ReadingStopsWhenTheOnlyWriterFails) {
    constexpr uint32_t kBlocks = 16'000;  // far more than the cache holds
    Burn burn(kRouteToRecorders, kLayoutData);
    SetRecorders(burn, {CdDrive(MakeBlankMedium(BlankKind::CdR))});
    Recorder()->InjectCheckCondition(sense::kLbaOutOfRange, UINT32_MAX, kWrite10);
    ReplaceTrack(burn, std::make_unique<NumberedProducer>(kBlocks), kBlocks);
    // The drive stays busy after the failed WRITE, so the reader has refilled the block the
    // writer gave back and waits on the full cache again before the writer ends.
    Recorder()->PauseWritesAt(0);
    StartBurn(burn);
    EXPECT_TRUE(Recorder()->WaitUntilPaused(kLimit));
    Recorder()->StartLongOperation(LongOperation::Operation, 30'000);
    Recorder()->ResumeWrites();
    WaitForEnd(burn, [] {});
    ASSERT_TRUE(BP_HasBurnEnded(burn.shared));
    const BP_WriterRTInfo& w = burn.shared->writers[0];
    EXPECT_EQ(w.phase, kPhaseEndedWithError);
    EXPECT_EQ(w.errorCode, kRecorderWriteFailed);
    ExpectSense(w.curSense, sense::kLbaOutOfRange);
    EXPECT_EQ(burn.shared->readErrorCode, 0);
    EXPECT_LT(burn.shared->blocksRead, kBlocks) << "reading ended before the producer did";
}

// An image file in a folder that does not exist: the writer cannot be created.
TEST_F(BurnThreadsTest, WriterThatCannotBeCreatedEndsWithItsError) {
    Burn burn(kRouteToImageFile, kLayoutData);
    SetData(burn, kImageFileDeviceRef);
    BP_SetDstImageFilePath(burn.ref, (dir.Path() / "missing" / "disc.qrz").c_str(), 1);
    burn.shared->logFile = std::tmpfile();
    BurnToEnd(burn);
    const BP_WriterRTInfo& w = burn.shared->writers[0];
    EXPECT_EQ(w.phase, kPhaseEndedWithError);
    EXPECT_EQ(w.errorCode, kWriteThreadCannotStart);
    EXPECT_EQ(w.sectorsWritten, 0u);
    const std::string log = LogOf(burn);
    EXPECT_NE(log.find("Write thread finished with ERROR!!! @ "), std::string::npos) << log;
    EXPECT_NE(log.find("\n?? CDWriterEx_CreateCD() error! Abort write thread!!!\n"),
              std::string::npos)
        << log;
}

// A track whose close fails is a failed write, with the drive's sense.
TEST_F(BurnThreadsTest, FailingTrackCloseIsAFailedWrite) {
    const Sense kPowerCalibrationAreaError{sense::kMediumError, 0x73, 0x03, {}, {}};
    const struct {
        const char* what;
        uint8_t opcode;
    } cases[] = {
        {"SYNCHRONIZE CACHE", kSynchronizeCache},
        {"CLOSE TRACK", kCloseTrackSession},
    };
    for (const auto& c : cases) {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetRecorders(burn, {CdDrive(MakeBlankMedium(BlankKind::CdR))});
        Recorder()->InjectCheckCondition(kPowerCalibrationAreaError, 1, c.opcode);
        burn.shared->logFile = std::tmpfile();
        BurnToEnd(burn);
        const BP_WriterRTInfo& w = burn.shared->writers[0];
        EXPECT_EQ(w.phase, kPhaseEndedWithError) << c.what;
        EXPECT_EQ(w.errorCode, kRecorderWriteFailed) << c.what;
        ExpectSense(w.curSense, kPowerCalibrationAreaError, c.what);
        EXPECT_EQ(w.sectorsWritten, burn.shared->totalBlocks) << c.what << ": every block written";
        EXPECT_NE(LogOf(burn).find("\n?? CDWriterEx_WriteCD() error! Abort write thread!!!\n"),
                  std::string::npos)
            << c.what;
    }
}

// A burn that fails at a write is told by the failure the recorder reported and the block:
// the first failure on the run-time record and in the burn log, with the block the sense names
// (the WRITE covering it not sent again to be refused as an invalid address), or the closing
// command and the last block before it. Medium and hardware errors at the first block, midway
// and in the closing commands, written track at once and at once.
TEST_F(BurnThreadsTest, AFailedWriteIsToldByTheRecordersSenseAndItsBlock) {
    auto* big = new FS_Node("big.bin", tree->GetRootNode(), false);
    big->SetFolder(false);
    big->SetDataSize(4 << 20);  // block 1500 lies midway
    const Sense kErrors[] = {sense::kWriteError, {0x04, 0x44, 0x00, {}, {}}};
    enum class Place { kFirstBlock, kMidway, kSynchronizeCache, kClose };
    const struct {
        const char* what;
        Place place;
    } places[] = {{"first block", Place::kFirstBlock},
                  {"midway", Place::kMidway},
                  {"lead-out: SYNCHRONIZE CACHE", Place::kSynchronizeCache},
                  {"lead-out: CLOSE TRACK/SESSION", Place::kClose}};
    for (const bool sao : {false, true}) {
        for (const Sense& error : kErrors) {
            for (const auto& p : places) {
                SCOPED_TRACE(std::string(sao ? "at once, " : "track at once, ") + p.what +
                             ", key " + std::to_string(error.key));
                Burn burn(kRouteToRecorders, kLayoutData);
                burn.shared->logFile = std::tmpfile();
                BP_SetSAO(burn.ref, sao);
                SetRecorders(burn, {CdDrive(MakeBlankMedium(BlankKind::CdR))});
                const int32_t firstBlock = sao ? -150 : 0;  // at once the host writes the pre-gap
                switch (p.place) {
                    case Place::kFirstBlock:
                        Recorder()->InjectWriteError(static_cast<uint32_t>(firstBlock), error);
                        break;
                    case Place::kMidway:
                        Recorder()->InjectWriteError(1500, error);
                        break;
                    case Place::kSynchronizeCache:
                        Recorder()->InjectCheckCondition(error, 1, kSynchronizeCache);
                        break;
                    case Place::kClose:
                        Recorder()->InjectCheckCondition(error, 1, kCloseTrackSession);
                        break;
                }
                BurnToEnd(burn);
                const BP_WriterRTInfo& w = burn.shared->writers[0];
                EXPECT_EQ(w.phase, kPhaseEndedWithError);
                EXPECT_EQ(w.errorCode, kRecorderWriteFailed);
                ExpectSense(w.curSense, error);
                const RecorderFailure& f = w.recorderFailure;
                const uint32_t total = burn.shared->totalBlocks;
                std::string command = "WRITE(10)";
                FailedBlock where = FailedBlock::kAt;
                int32_t block = firstBlock;
                if (p.place == Place::kMidway)
                    block = 1500;
                if (p.place == Place::kSynchronizeCache || p.place == Place::kClose) {
                    command = p.place == Place::kClose ? (sao ? "CLOSE SESSION" : "CLOSE TRACK")
                                                       : "SYNCHRONIZE CACHE";
                    where = FailedBlock::kAfter;
                    // Every block was written: the last one, from the first on.
                    EXPECT_GE(w.sectorsWritten, total);
                    block = firstBlock + static_cast<int32_t>(w.sectorsWritten) - 1;
                }
                ASSERT_NE(f.command, nullptr);
                EXPECT_EQ(f.command, command);
                EXPECT_EQ(f.sense, w.curSense);
                EXPECT_EQ(f.where, where);
                EXPECT_EQ(f.block, block);
                if (where == FailedBlock::kAt) {
                    // One WRITE covered the block, and it was not sent again.
                    const auto writes = WithOpcode(Log(), kWrite10);
                    const auto covering =
                        std::count_if(writes.begin(), writes.end(), [&](const LoggedCommand& c) {
                            const auto lba = static_cast<int32_t>(byteorder::LoadBE32(&c.cdb[2]));
                            return lba <= block && block < lba + byteorder::LoadBE16(&c.cdb[7]);
                        });
                    EXPECT_EQ(covering, 1);
                }
                const std::string log = LogOf(burn);
                const std::string line = "?? Recorder: " + command + " failed " +
                                         (where == FailedBlock::kAt ? "at" : "after") + " block " +
                                         std::to_string(block) + ": ((0" +
                                         std::to_string(error.key) + "h, ";
                EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
                EXPECT_EQ(log.find("21h, 02h"), std::string::npos) << log;
            }
        }
    }
}

// However a burn ends, it gives its recorder back: the tray and the next disc can be asked
// about again (a held drive answers no tray query).
TEST_F(BurnThreadsTest, TheRecorderIsGivenBackHoweverTheBurnEnds) {
    constexpr uint8_t kModeSelect10 = 0x55;
    enum class End { kCompleted, kWriteFails, kDiscRefused, kCancelled };
    const struct {
        const char* what;
        End end;
        int32_t errorCode;
    } cases[] = {
        {"completed", End::kCompleted, 0},
        {"a WRITE failing", End::kWriteFails, kRecorderWriteFailed},
        {"the write parameters refused at open", End::kDiscRefused, kWriteThreadCannotStart},
        {"cancelled while writing", End::kCancelled, 0},
    };
    for (const auto& c : cases) {
        Burn burn(kRouteToRecorders, kLayoutData);
        const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
        SetRecorders(burn, {cd});
        switch (c.end) {
            case End::kCompleted:
                break;
            case End::kWriteFails:
                Recorder()->InjectCheckCondition(sense::kLbaOutOfRange, UINT32_MAX, kWrite10);
                break;
            case End::kDiscRefused:
                Recorder()->InjectCheckCondition(sense::kInvalidFieldInParameterList, UINT32_MAX,
                                                 kModeSelect10);
                break;
            case End::kCancelled:
                Recorder()->PauseWritesAt(64);
                break;
        }
        if (c.end == End::kCancelled)
            CancelAtPausedWrite(burn);
        else
            BurnToEnd(burn);
        ASSERT_TRUE(BP_HasBurnEnded(burn.shared)) << c.what;
        EXPECT_EQ(burn.shared->writers[0].errorCode, c.errorCode) << c.what;
        EXPECT_FALSE(Recorder()->HeldExclusively()) << c.what;
        Recorder()->OpenTray();
        EXPECT_EQ(GDT_TrayStatus(cd), 1) << c.what;
    }
}

TEST_F(BurnThreadsTest, ManyShortBurnsDeletedAtTheirEnd) {
    // What this looks for is a thread still touching a burn deleted under it: ThreadSanitizer
    // reports that race and the use of freed memory, and its build runs the burns. It tells a
    // touch after the done flag by the order the flag gives, whichever thread comes first, so
    // the first burn already shows one; each burn frees its 8 MB cache under ThreadSanitizer's
    // watch, a tenth of a second on two busy cores, and a thousand of them took minutes.
    if (!testsupport::kThreadSanitizer)
        GTEST_SKIP() << "runs in the ThreadSanitizer build";
    const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
    const std::string recorder = id;
    for (int i = 0; i < 200; ++i) {
        registry->Insert(recorder, MakeBlankMedium(BlankKind::CdR));
        RunLoop();
        DC_MacX_TestUnitReady(cd, nullptr);
        BP_RuntimeSharedData* shared = nullptr;
        const BPRef ref = BP_Create(kRouteToRecorders << 8 | kLayoutData, &shared, 1);
        BP_SetThreadCreatorCallback(ref, testsupport::JoiningThreadCreator::Create);
        BP_SetDataTree(ref, tree.get());
        BP_SetDataDiscFormat(ref, 512);
        BP_SetDstDevice(ref, cd);
        ASSERT_EQ(BP_Burn(ref), kNone) << i;
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (!BP_HasBurnEnded(shared) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(BP_HasBurnEnded(shared)) << i;
        EXPECT_EQ(shared->writers[0].errorCode, 0) << i;
        BP_Delete(ref);  // at the instant the end condition holds
        DC_LockDevice(cd, 0);
    }
    threads.JoinAll();
}

TEST_F(BurnThreadsTest, BurnRefusesWhatCannotRun) {
    {
        Burn empty(kRouteToRecorders, kLayoutData);
        BP_SetDstDevice(empty.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
        EXPECT_EQ(BP_Burn(empty.ref), kNothingToBurn) << "no layout: planning fails, no blocks";
        EXPECT_TRUE(threads.Kinds().empty());
    }
    EXPECT_EQ(BP_Burn(0), kBadBurnHandle);
    {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetRecorders(burn, {CdDrive(MakeBlankMedium(BlankKind::CdR))});
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        BP_SetThreadCreatorCallback(burn.ref, nullptr);
        EXPECT_EQ(BP_Burn(burn.ref), kCannotStartThreads);
    }
    {
        // The read thread starts, the writer's does not: it is ended for the window.
        Burn burn(kRouteToRecorders, kLayoutData);
        SetRecorders(burn, {CdDrive(MakeBlankMedium(BlankKind::CdR))});
        BP_SetThreadCreatorCallback(burn.ref, testsupport::JoiningThreadCreator::Create);
        threads.JoinAll();
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        struct FailWriter {
            static bool Create(int16_t kind, BP_ThreadProc proc, BP_RuntimeSharedData* shared,
                               uint64_t argument) {
                return kind == kWriteThread ? false
                                            : testsupport::JoiningThreadCreator::Create(
                                                  kind, proc, shared, argument);
            }
        };
        BP_SetThreadCreatorCallback(burn.ref, FailWriter::Create);
        ASSERT_EQ(BP_Burn(burn.ref), kNone);
        threads.JoinAll();
        EXPECT_TRUE(BP_HasBurnEnded(burn.shared));
        EXPECT_EQ(burn.shared->writers[0].phase, kPhaseEndedWithError);
        EXPECT_EQ(burn.shared->writers[0].errorCode, kWriteThreadCannotStart);
    }
}

}  // namespace
