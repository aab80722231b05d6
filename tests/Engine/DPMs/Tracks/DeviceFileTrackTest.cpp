#include <gtest/gtest.h>

#include <string>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DPM_DeviceFileTrack.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/Engine/DPMs/Tracks/Deliveries.h"
#include "tests/Engine/DPMs/Tracks/TrackImages.h"
#include "tests/Engine/MMC/EmulatedMmcFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;
using tracktest::RawSectors;
using tracktest::SectorKind;

constexpr uint32_t kStart = 3;  // sectors of the image before the track

// Every block the producer delivers, asked for `per` at a time.
std::string DeliverAll(DPM_Base& p, uint32_t per) {
    const tracktest::Delivery d = tracktest::Drain(p, UINT32_MAX, per);
    EXPECT_EQ(d.result, kNone);
    return d.bytes;
}

// The delivered part of each of `sectors`: `size` bytes from `offset`.
std::string Cut(const std::string& sectors, size_t offset, size_t size) {
    std::string out;
    for (size_t at = 0; at < sectors.size(); at += 2352)
        out += sectors.substr(at + offset, size);
    return out;
}

struct RawCase {
    const char* name;
    SectorKind kind;
    uint32_t sectorsInFile;  // after the start
    uint32_t count;
    uint32_t total;
    uint16_t blockSize;
    uint8_t trackMode;
    uint8_t sectorMode;
    uint8_t form;
};

void PrintTo(const RawCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceFileTrackRaw : public ::testing::TestWithParam<RawCase> {
  protected:
    testsupport::TempDir dir;
};

TEST_P(DeviceFileTrackRaw, ReadsTheReadableSectors) {
    const RawCase& c = GetParam();
    const std::string image = RawSectors(c.kind, 0, kStart + c.sectorsInFile);
    const auto path = dir.WriteFile("track.bin", image);
    DPM_DeviceFileTrack track(path.c_str(), kStart, c.count, false);
    uint16_t size = 0;
    ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), c.total);
    EXPECT_EQ(size, c.blockSize);
    bool audio = false;
    uint8_t trackMode = 0, sectorMode = 0, form = 0;
    track.GetTrackParams(&audio, &trackMode, &sectorMode, &form);
    EXPECT_EQ(audio, c.kind == SectorKind::Audio);
    EXPECT_EQ(trackMode, c.trackMode);
    EXPECT_EQ(sectorMode, c.sectorMode);
    EXPECT_EQ(form, c.form);
    const std::string track_sectors = image.substr(kStart * 2352, size_t{c.total} * 2352);
    const size_t offset = c.kind == SectorKind::Audio ? 0 : 16;
    EXPECT_TRUE(DeliverAll(track, 4) == Cut(track_sectors, offset, c.blockSize));
}

INSTANTIATE_TEST_SUITE_P(
    Images, DeviceFileTrackRaw,
    ::testing::Values(RawCase{"whole_mode1", SectorKind::Mode1, 10, 10, 10, 2048, 8, 1, 1},
                      RawCase{"last_two_unreadable", SectorKind::Mode1, 8, 10, 8, 2048, 8, 1, 1},
                      RawCase{"last_unreadable", SectorKind::Mode1, 9, 10, 9, 2048, 8, 1, 1},
                      RawCase{"count_1", SectorKind::Mode1, 1, 1, 1, 2048, 8, 1, 1},
                      RawCase{"count_2", SectorKind::Mode1, 2, 2, 2, 2048, 8, 1, 1},
                      RawCase{"count_2_one_readable", SectorKind::Mode1, 1, 2, 1, 2048, 8, 1, 1},
                      RawCase{"audio", SectorKind::Audio, 10, 10, 10, 2352, 0, 1, 1},
                      RawCase{"mode2_form1", SectorKind::Mode2Form1, 6, 6, 6, 2336, 9, 2, 1},
                      RawCase{"mode2_form2", SectorKind::Mode2Form2, 6, 6, 6, 2336, 9, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

class DeviceFileTrack : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
};

TEST_F(DeviceFileTrack, Form2BlocksOf2332OnlyForMode2) {
    const std::string image = RawSectors(SectorKind::Mode2Form2, 0, kStart + 5);
    const auto path = dir.WriteFile("track.bin", image);
    DPM_DeviceFileTrack track(path.c_str(), kStart, 5, false);
    uint16_t size = 0;
    ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), 5u);
    EXPECT_EQ(track.SetDataBlockType(13), kNone);
    EXPECT_EQ(track.BlockSize(), 2332u);
    uint8_t trackMode = 0;
    track.GetTrackParams(nullptr, &trackMode, nullptr, nullptr);
    EXPECT_EQ(trackMode, 13);
    EXPECT_TRUE(DeliverAll(track, 2) == Cut(image.substr(kStart * 2352), 16, 2332));

    const auto mode1 = dir.WriteFile("mode1.bin", RawSectors(SectorKind::Mode1, 0, 5));
    DPM_DeviceFileTrack data(mode1.c_str(), 0, 5, false);
    data.PrepareAll(&size, nullptr, nullptr);
    data.SetDataBlockType(13);
    data.GetTrackParams(nullptr, &trackMode, nullptr, nullptr);
    EXPECT_EQ(trackMode, 8);
    EXPECT_EQ(data.BlockSize(), 2048u);
}

TEST_F(DeviceFileTrack, CookedSectorsFromTheStart) {
    const std::string image = tracktest::PatternBlocks(0, 8, 2048);
    const auto path = dir.WriteFile("disc.iso", image);
    DPM_DeviceFileTrack track(path.c_str(), kStart, 5, true);
    uint16_t size = 0;
    ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), 5u);
    EXPECT_EQ(size, 2048);
    EXPECT_TRUE(DeliverAll(track, 3) == image.substr(kStart * 2048));
}

// A data block that cannot be read fails the track: zeros would make a corrupt copy that
// ends well. Audio stays as a player hears it, the unreadable blocks silent.
TEST_F(DeviceFileTrack, UnreadableBlocksFailDataAndSilenceAudio) {
    struct Case {
        const char* name;
        SectorKind kind;
        bool cooked;
        int result;
    };
    for (const Case& c : {Case{"cooked", SectorKind::Mode1, true, kSourceReadFailed},
                          Case{"mode1", SectorKind::Mode1, false, kSourceReadFailed},
                          Case{"mode2", SectorKind::Mode2Form1, false, kSourceReadFailed},
                          Case{"audio", SectorKind::Audio, false, kNone}}) {
        SCOPED_TRACE(c.name);
        // Five readable blocks of a ten-block track; a raw track's last two are run-out.
        const std::string image = c.cooked ? tracktest::PatternBlocks(0, 5, 2048)
                                           : RawSectors(c.kind, 0, 5);
        const auto path = dir.WriteFile(std::string(c.name) + ".bin", image);
        DPM_DeviceFileTrack track(path.c_str(), 0, 10, c.cooked);
        uint16_t size = 0;
        ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), c.cooked ? 10u : 8u);
        const tracktest::Delivery d = tracktest::Drain(track, UINT32_MAX, 5);
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.bytes.size(), (c.result == kNone ? 8u : 5u) * size);
    }
}

TEST_F(DeviceFileTrack, UnreadableStartGivesNothing) {
    const auto path = dir.WriteFile("short.bin", RawSectors(SectorKind::Mode1, 0, 2));
    const std::string missing = (dir.Path() / "missing").string();
    struct Case {
        std::string path;
        uint32_t start;
        bool cooked;
    };
    for (const Case& c : {Case{missing, 0, false}, Case{missing, 0, true},
                          Case{path.string(), 2, false}, Case{path.string(), 3, true}}) {
        DPM_DeviceFileTrack track(c.path.c_str(), c.start, 4, c.cooked);
        uint16_t size = 0;
        EXPECT_EQ(track.PrepareAll(&size, nullptr, nullptr), 0u) << c.path << " " << c.start;
    }
}

class DeviceFileTrackOnDrive : public mmctest::EmulatedMmcFixture {
  protected:
    testsupport::TempDir dir;
};

TEST_F(DeviceFileTrackOnDrive, RawSectorsOfACdComeFromReadCd) {
    constexpr uint32_t kSectors = 60;
    const std::string image = RawSectors(SectorKind::Mode2Form2, 0, kSectors);
    dir.WriteFile("disc.bin", image);
    std::string error;
    auto medium = platform::emulator::MakeCueSheetMedium(
        dir.WriteFile("disc.cue", "FILE disc.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"),
        &error);
    ASSERT_NE(medium, nullptr) << error;
    AddDrive(platform::emulator::DvdRecorderModel(), medium);
    Recorder()->AddUnreadableBlocks(kSectors - 1);
    const std::string node = "/dev/sr-" + id;
    DPM_DeviceFileTrack track(node.c_str(), 0, kSectors, false);
    uint16_t size = 0;
    ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), kSectors - 1);
    uint8_t form = 0;
    track.GetTrackParams(nullptr, nullptr, nullptr, &form);
    EXPECT_EQ(form, 2);
    EXPECT_TRUE(DeliverAll(track, 40) == Cut(image.substr(0, (kSectors - 1) * 2352), 16, 2336));
    for (const auto& c : Log()) {
        ASSERT_EQ(c.Opcode(), 0xBE);
        EXPECT_EQ(c.cdb[1], 0x00);
        EXPECT_EQ(c.cdb[9], 0xF8);
        EXPECT_LE(c.transferLength, Recorder()->Model().maxTransferBytes);
    }
}

}  // namespace
