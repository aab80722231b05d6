#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DPM_DeviceTrack.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/Engine/DPMs/Tracks/Deliveries.h"
#include "tests/Engine/DPMs/Tracks/TrackImages.h"
#include "tests/Engine/MMC/EmulatedMmcFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;
using namespace platform::emulator;
using tracktest::Delivery;
using tracktest::Drain;
using tracktest::PatternBlocks;

constexpr uint32_t kKeepLength = 0xFFFFFFFF;

class DeviceTrack : public mmctest::EmulatedMmcFixture {
  protected:
    std::shared_ptr<Medium> CueMedium(const std::string& mode, uint32_t blocks,
                                      uint32_t blockBytes) {
        std::string error;
        auto medium = MakeCueSheetMedium(
            tracktest::WriteOneTrackImage(dir, mode, blocks, blockBytes), &error);
        EXPECT_NE(medium, nullptr) << error;
        return medium;
    }
    std::shared_ptr<Medium> DvdMedium(uint32_t blocks) {
        std::string error;
        auto medium = MakePressedMedium(dir.WriteFile("disc.iso", PatternBlocks(0, blocks, 2048)),
                                        PressedKind::DvdRom, &error);
        EXPECT_NE(medium, nullptr) << error;
        return medium;
    }
    std::vector<LoggedCommand> Reads() const {
        std::vector<LoggedCommand> reads;
        for (const auto& c : Log())
            if (c.Opcode() == 0xBE || c.Opcode() == 0xA8)
                reads.push_back(c);
        return reads;
    }

    testsupport::TempDir dir;
};

struct ReadCase {
    const char* name;
    const char* cueMode;  // null: a DVD-ROM
    uint32_t storedBytes;
    uint16_t blockSize;
    uint8_t trackMode;
    uint8_t opcode;
    uint8_t sectorType;  // READ CD byte 1
    uint8_t fields;      // READ CD byte 9
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceTrackReads : public DeviceTrack, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(DeviceTrackReads, DeliverTheSourceBlocksWithTheTracksCommand) {
    const ReadCase& c = GetParam();
    constexpr uint32_t kBlocks = 200;
    const deviceRef ref =
        AddDrive(DvdRecorderModel(),
                 c.cueMode ? CueMedium(c.cueMode, kBlocks, c.storedBytes) : DvdMedium(kBlocks));
    DPM_DeviceTrack track(ref, 1, kKeepLength);
    bool audio = false;
    uint8_t trackMode = 0xFF;
    uint16_t blockSize = 0;
    ASSERT_EQ(track.GetTrackParams(nullptr, &audio, &trackMode, nullptr, &blockSize), kNone);
    EXPECT_EQ(blockSize, c.blockSize);
    EXPECT_EQ(trackMode, c.trackMode);
    EXPECT_EQ(audio, c.trackMode == 0);
    uint16_t size = 0;
    ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), kBlocks);
    EXPECT_EQ(size, c.blockSize);

    Recorder()->ClearCommandLog();
    const Delivery d = Drain(track, kBlocks, 40);
    ASSERT_EQ(d.result, kNone);
    ASSERT_EQ(d.blocks, kBlocks);
    EXPECT_TRUE(d.bytes == PatternBlocks(0, kBlocks, c.storedBytes)) << "data differs";

    const auto reads = Reads();
    ASSERT_FALSE(reads.empty());
    for (const auto& r : reads) {
        ASSERT_EQ(r.Opcode(), c.opcode);
        EXPECT_LE(r.transferLength, Recorder()->Model().maxTransferBytes);
        if (c.opcode == 0xBE) {
            EXPECT_EQ(r.cdb[1], c.sectorType);
            EXPECT_EQ(r.cdb[9], c.fields);
            EXPECT_EQ(r.transferLength, byteorder::LoadBE24(r.cdb.data() + 6) * c.storedBytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Media, DeviceTrackReads,
    ::testing::Values(ReadCase{"audio", "AUDIO", 2352, 2352, 0, 0xBE, 0x04, 0x10},
                      ReadCase{"mode1", "MODE1/2048", 2048, 2048, 8, 0xBE, 0x08, 0x10},
                      ReadCase{"mode2", "MODE2/2336", 2336, 2336, 9, 0xBE, 0x00, 0x58},
                      ReadCase{"dvd", nullptr, 2048, 2048, 8, 0xA8, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTrack, UnknownDataModeFollowsTheSessionsDiscType) {
    struct Case {
        const char* name;
        int discType;  // -1: the TOC has no A0 point for the track's session
        uint8_t trackMode;
        uint16_t blockSize;
    };
    const Case cases[] = {{"xa", 0x20, 9, 2336}, {"cd-rom", 0x00, 8, 2048}, {"no-a0", -1, 9, 2336}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto medium = CueMedium("MODE1/2048", 50, 2048);
        // A data track the drive describes with data mode 0Fh (unknown).
        medium->tracks[0].mode = SectorMode::Audio;
        medium->tracks[0].control = 4;
        if (c.discType >= 0)
            medium->sessions[0].discType = static_cast<uint8_t>(c.discType);
        else
            medium->tracks[0].session = 2;
        const deviceRef ref = AddDrive(DvdRecorderModel(), medium);
        DPM_DeviceTrack track(ref, 1, kKeepLength);
        uint8_t trackMode = 0;
        uint16_t blockSize = 0;
        track.GetTrackParams(nullptr, nullptr, &trackMode, nullptr, &blockSize);
        EXPECT_EQ(trackMode, c.trackMode);
        EXPECT_EQ(blockSize, c.blockSize);
        registry->Unplug(id);
        RunLoop();
    }
}

TEST_F(DeviceTrack, Mode2BlocksCutTo2332OnRequestOnly) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), CueMedium("MODE2/2336", 20, 2336));
    const std::string source = PatternBlocks(0, 20, 2336);
    {
        DPM_DeviceTrack track(ref, 1, kKeepLength);
        uint16_t size = 2332;
        ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), 20u);
        EXPECT_EQ(track.BlockSize(), 2332u);
        const Delivery d = Drain(track, 20, 7);
        ASSERT_EQ(d.blocks, 20u);
        for (size_t i = 0; i < 20; ++i)
            ASSERT_EQ(d.bytes.substr(i * 2332, 2332), source.substr(i * 2336, 2332)) << i;
    }
    DPM_DeviceTrack track(ref, 1, kKeepLength);
    uint16_t size = 2048;
    track.PrepareAll(&size, nullptr, nullptr);
    EXPECT_EQ(size, 2336);
}

TEST_F(DeviceTrack, GivenCountReplacesTheTrackLength) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), CueMedium("MODE1/2048", 50, 2048));
    DPM_DeviceTrack track(ref, 1, 30);
    uint16_t size = 0;
    EXPECT_EQ(track.PrepareAll(&size, nullptr, nullptr), 30u);
    DPM_DeviceTrack missing(ref, 2, kKeepLength);
    EXPECT_EQ(missing.BlockSize(), 0u);
    EXPECT_EQ(missing.PrepareAll(&size, nullptr, nullptr), 0u);
    DPM_DeviceTrack none(kNoDeviceRef, 1, kKeepLength);
    EXPECT_EQ(none.Init(), -1);
}

// A long track with blocks 500-531 unreadable, read up to block 500 already.
class DeviceTrackFaults : public DeviceTrack {
  protected:
    std::unique_ptr<DPM_DeviceTrack> TrackReadTo500(const std::string& mode, uint32_t bytes) {
        const deviceRef ref = AddDrive(DvdRecorderModel(), CueMedium(mode, kBlocks, bytes));
        auto track = std::make_unique<DPM_DeviceTrack>(ref, 1, kKeepLength);
        track->GetTrackParams(nullptr, nullptr, nullptr, &start, nullptr);
        Recorder()->AddUnreadableBlocks(start + 500, 32);
        uint16_t size = 0;
        EXPECT_EQ(track->PrepareAll(&size, nullptr, nullptr), kBlocks);
        EXPECT_EQ(Drain(*track, 500, 100).blocks, 500u);
        Recorder()->ClearCommandLog();
        return track;
    }

    static constexpr uint32_t kBlocks = 10'000;
    uint32_t start = 0;
};

TEST_F(DeviceTrackFaults, UnreadableAudioBlocksAloneBecomeZeros) {
    auto track = TrackReadTo500("AUDIO", 2352);
    const Delivery bad = Drain(*track, 32, 32);
    ASSERT_EQ(bad.result, kNone);
    ASSERT_EQ(bad.blocks, 32u);
    EXPECT_EQ(bad.bytes, std::string(32 * 2352, '\0'));
    EXPECT_EQ(track->UnreadableBlocks(), 32u);
    EXPECT_EQ(track->FirstUnreadableBlock(), start + 500);
    // One failing read of the whole request, then each block on its own.
    const auto reads = Reads();
    ASSERT_EQ(reads.size(), 1u + 32u);
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(byteorder::LoadBE32(reads[1 + i].cdb.data() + 2), start + 500 + i);
        EXPECT_EQ(byteorder::LoadBE24(reads[1 + i].cdb.data() + 6), 1u);
    }
    Recorder()->ClearCommandLog();
    const Delivery next = Drain(*track, 10, 10);
    EXPECT_EQ(next.bytes, PatternBlocks(532, 10, 2352));
    EXPECT_EQ(byteorder::LoadBE32(Reads().front().cdb.data() + 2), start + 532);
    MMC_SenseData sense;
    EXPECT_EQ(track->GetCurrentSenseCode(&sense), kNone);
    EXPECT_EQ(sense, (MMC_SenseData{0x03, 0x11, 0x00}));
}

TEST_F(DeviceTrackFaults, UnreadableDataBlockFailsTheRead) {
    auto track = TrackReadTo500("MODE1/2048", 2048);
    uint32_t block = 0;
    EXPECT_FALSE(track->GetFailedBlock(&block));
    const Delivery bad = Drain(*track, 32, 100);
    EXPECT_EQ(bad.result, kSourceReadFailed);
    EXPECT_EQ(bad.blocks, 0u);
    MMC_SenseData sense;
    EXPECT_EQ(track->GetCurrentSenseCode(&sense), kNone);
    EXPECT_EQ(sense, (MMC_SenseData{0x03, 0x11, 0x00}));
    ASSERT_TRUE(track->GetFailedBlock(&block));
    EXPECT_EQ(block, start + 500);
}

TEST_F(DeviceTrack, FailingReadNearTheEndGivesZerosWithoutError) {
    constexpr uint32_t kBlocks = 1000;
    const deviceRef ref = AddDrive(DvdRecorderModel(), CueMedium("MODE1/2048", kBlocks, 2048));
    DPM_DeviceTrack track(ref, 1, kKeepLength);
    uint32_t start = 0;
    track.GetTrackParams(nullptr, nullptr, nullptr, &start, nullptr);
    Recorder()->AddUnreadableBlocks(start + kBlocks - 100, 100);
    uint16_t size = 0;
    track.PrepareAll(&size, nullptr, nullptr);
    const Delivery d = Drain(track, kBlocks, 100);
    ASSERT_EQ(d.result, kNone);
    ASSERT_EQ(d.blocks, kBlocks);
    EXPECT_EQ(d.bytes.substr(0, 900 * 2048), PatternBlocks(0, 900, 2048));
    EXPECT_EQ(d.bytes.substr(900 * 2048), std::string(100 * 2048, '\0'));
}

// Unreadable blocks anywhere in a track of a disc written at once, which has no run-out: each
// is counted (audio) or fails the read (data) at its place; every other block is the source's.
// Only a track's end of 2 or more unreadable blocks is run-out, left out uncounted.
TEST_F(DeviceTrack, ReadErrorsAreCountedAndPlacedWhereverTheyLie) {
    constexpr uint32_t kBlocks = 300;
    struct Case {
        const char* name;
        std::vector<uint32_t> unreadable;  // track blocks
        uint32_t counted;                  // audio
        bool dataFails;
    };
    const Case cases[] = {
        {"middle", {150}, 1, true},
        {"last block", {299}, 1, true},
        {"last but one", {298}, 1, true},
        {"first block", {0}, 1, true},
        {"first and last", {0, 299}, 2, true},
        {"run-out", {298, 299}, 0, false},
    };
    for (const char* mode : {"AUDIO", "MODE1/2048"}) {
        const bool audio = std::string(mode) == "AUDIO";
        const uint32_t bytes = audio ? 2352 : 2048;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + " " + c.name);
            const deviceRef ref = AddDrive(DvdRecorderModel(), CueMedium(mode, kBlocks, bytes));
            DPM_DeviceTrack track(ref, 1, kKeepLength);
            uint32_t start = 0;
            track.GetTrackParams(nullptr, nullptr, nullptr, &start, nullptr);
            std::string expected = PatternBlocks(0, kBlocks, bytes);
            for (const uint32_t block : c.unreadable) {
                Recorder()->AddUnreadableBlocks(start + block);
                expected.replace(size_t{block} * bytes, bytes, std::string(bytes, '\0'));
            }
            uint16_t size = 0;
            track.PrepareAll(&size, nullptr, nullptr);
            const Delivery d = Drain(track, kBlocks, 64);
            uint32_t failed = 0;
            if (!audio && c.dataFails) {
                EXPECT_EQ(d.result, kSourceReadFailed);
                ASSERT_TRUE(track.GetFailedBlock(&failed));
                EXPECT_EQ(failed, start + c.unreadable.front());
                EXPECT_EQ(d.bytes, expected.substr(0, d.bytes.size()));
            } else {
                ASSERT_EQ(d.result, kNone);
                ASSERT_EQ(d.blocks, kBlocks);
                EXPECT_TRUE(d.bytes == expected) << "blocks differ from the source";
                EXPECT_EQ(track.UnreadableBlocks(), audio ? c.counted : 0u);
                if (track.UnreadableBlocks() != 0)
                    EXPECT_EQ(track.FirstUnreadableBlock(), start + c.unreadable.front());
                EXPECT_FALSE(track.GetFailedBlock(&failed));
            }
            registry->Unplug(id);
            RunLoop();
        }
    }
}

// Where the plan says a track's run-out ends, one of a data track's two run-out blocks that
// does not read is run-out, the other read or not: zeros, counted and named apart. An audio
// track's is its own, counted; a data block before the run-out still fails the read.
TEST_F(DeviceTrack, OneUnreadRunOutBlockOfADataTrackIsRunOut) {
    constexpr uint32_t kBlocks = 300;
    struct Case {
        const char* mode;
        uint32_t block;  // the track block that does not read
        bool runOut;     // taken as run-out (else counted, audio, or failing, data)
    };
    const Case cases[] = {{"MODE1/2048", 299, true},
                          {"MODE1/2048", 298, true},
                          {"MODE1/2048", 297, false},
                          {"AUDIO", 299, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " block " + std::to_string(c.block));
        const bool audio = std::string(c.mode) == "AUDIO";
        const uint32_t bytes = audio ? 2352 : 2048;
        const deviceRef ref = AddDrive(DvdRecorderModel(), CueMedium(c.mode, kBlocks, bytes));
        DPM_DeviceTrack track(ref, 1, kKeepLength);
        uint32_t start = 0;
        track.GetTrackParams(nullptr, nullptr, nullptr, &start, nullptr);
        track.SetRunOutEnd(start + kBlocks);
        Recorder()->AddUnreadableBlocks(start + c.block);
        std::string expected = PatternBlocks(0, kBlocks, bytes);
        expected.replace(size_t{c.block} * bytes, bytes, std::string(bytes, '\0'));
        uint16_t size = 0;
        track.PrepareAll(&size, nullptr, nullptr);
        const Delivery d = Drain(track, kBlocks, 64);
        uint32_t failed = 0;
        if (!audio && !c.runOut) {
            EXPECT_EQ(d.result, kSourceReadFailed);
            ASSERT_TRUE(track.GetFailedBlock(&failed));
            EXPECT_EQ(failed, start + c.block);
        } else {
            ASSERT_EQ(d.result, kNone);
            EXPECT_TRUE(d.bytes == expected) << "blocks differ from the source";
            EXPECT_EQ(track.RunOutBlocksTaken(), c.runOut ? 1u : 0u);
            if (c.runOut)
                EXPECT_EQ(track.FirstRunOutBlockTaken(), start + c.block);
            EXPECT_EQ(track.UnreadableBlocks(), c.runOut ? 0u : 1u);
            EXPECT_FALSE(track.GetFailedBlock(&failed));
        }
        registry->Unplug(id);
        RunLoop();
    }
}

// A run of unread blocks a data track ends in reaches back no further than its run-out where
// the plan sets the run-out's end: blocks before it are the track's own and fail the read,
// whether the plan reads the track to its end or leaves the run-out out. A track the plan reads
// on through the next track's pre-gap still ends in such a run, taken as run-out.
TEST_F(DeviceTrack, UnreadBlocksBeforeTheRunOutAreTheDataTracksOwn) {
    constexpr uint32_t kBlocks = 300;
    struct Case {
        const char* name;
        uint32_t length;      // blocks the plan reads
        uint32_t runOutEnd;   // where the plan sets the run-out's end
        uint32_t unreadFrom;  // unread up to `length`
        bool fails;           // else taken as run-out
    };
    const Case cases[] = {{"read_to_the_end", 300, 300, 280, true},
                          {"run_out_left_out", 298, 300, 280, true},
                          {"run_out_alone", 300, 300, 298, false},
                          {"read_on_through_a_pre_gap", 300, 150, 280, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const deviceRef ref = AddDrive(DvdRecorderModel(), CueMedium("MODE1/2048", kBlocks, 2048));
        DPM_DeviceTrack track(ref, 1, c.length);
        uint32_t start = 0;
        track.GetTrackParams(nullptr, nullptr, nullptr, &start, nullptr);
        track.SetRunOutEnd(start + c.runOutEnd);
        Recorder()->AddUnreadableBlocks(start + c.unreadFrom, c.length - c.unreadFrom);
        uint16_t size = 0;
        track.PrepareAll(&size, nullptr, nullptr);
        const Delivery d = Drain(track, c.length, 64);
        uint32_t failed = 0;
        if (c.fails) {
            EXPECT_EQ(d.result, kSourceReadFailed);
            ASSERT_TRUE(track.GetFailedBlock(&failed));
            EXPECT_EQ(failed, start + c.unreadFrom);
        } else {
            ASSERT_EQ(d.result, kNone);
            EXPECT_EQ(d.bytes, PatternBlocks(0, c.unreadFrom, 2048) +
                                   std::string(size_t{c.length - c.unreadFrom} * 2048, '\0'));
            EXPECT_EQ(track.RunOutBlocksTaken(), c.length - c.unreadFrom);
            EXPECT_EQ(track.FirstRunOutBlockTaken(), start + c.unreadFrom);
        }
        registry->Unplug(id);
        RunLoop();
    }
}

TEST_F(DeviceTrack, SpinUpWaitsForADriveThatIsNotReady) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), CueMedium("AUDIO", 100, 2352));
    DPM_DeviceTrack track(ref, 1, kKeepLength);
    uint16_t size = 0;
    track.PrepareAll(&size, nullptr, nullptr);
    Recorder()->InjectCheckCondition(sense::kBecomingReady, 20, 0xBE);
    const Delivery d = Drain(track, 10, 10);
    ASSERT_EQ(d.result, kNone);
    EXPECT_EQ(d.bytes, PatternBlocks(0, 10, 2352));
    const auto opcodes = Opcodes();
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), 0xBE), 20 + 1 + 1);
    EXPECT_NE(std::find(opcodes.begin(), opcodes.end(), 0x1B), opcodes.end());  // START UNIT
}

}  // namespace
