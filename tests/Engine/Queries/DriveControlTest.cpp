// Tray, reservation, TOC and device path of emulated recorders, and drives that take no
// commands.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Queries/DiscActions.h"
#include "QueriesFixture.h"

namespace queriestest {
namespace {

using namespace platform::emulator;

class DriveControlTest : public QueriesFixture {};

TEST_F(DriveControlTest, TrayStatusIsMinusOneWhileHeld) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    EXPECT_EQ(GDT_TrayStatus(ref), 0);
    ASSERT_EQ(GDT_ReserveDrive(ref, true), 0);
    EXPECT_TRUE(Recorder()->HeldExclusively());
    EXPECT_EQ(GDT_TrayStatus(ref), -1);
    ASSERT_EQ(GDT_ReserveDrive(ref, false), 0);
    EXPECT_FALSE(Recorder()->HeldExclusively());
    Recorder()->OpenTray();
    EXPECT_EQ(GDT_TrayStatus(ref), 1);
    EXPECT_EQ(GDT_Load(ref, nullptr), 0);
    EXPECT_FALSE(Recorder()->TrayOpen());
}

// One command tells a drive still reading its disc from one without a disc, and waits for
// neither; the unit attention of a load goes first and is passed over.
TEST_F(DriveControlTest, DiscReadinessTellsWhatTheDriveIsDoing) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    EXPECT_EQ(GDT_DiscReadiness(ref), kGdtDiscReady);
    Recorder()->InjectNotReady(1);
    EXPECT_EQ(GDT_DiscReadiness(ref), kGdtBecomingReady);
    EXPECT_EQ(GDT_DiscReadiness(ref), kGdtDiscReady);
    std::shared_ptr<Medium> disc = Recorder()->Remove();
    EXPECT_EQ(GDT_DiscReadiness(ref), kGdtTrayOpen);
    Recorder()->CloseTray();
    EXPECT_EQ(GDT_DiscReadiness(ref), kGdtNoDisc);
    Recorder()->Insert(disc);
    Recorder()->InjectNotReady(1);
    EXPECT_EQ(GDT_DiscReadiness(ref), kGdtBecomingReady);
    Recorder()->InjectCheckCondition(sense::kInvalidOpcode, 1, 0x00);
    EXPECT_EQ(GDT_DiscReadiness(ref), engine_error::kCommandFailedWithSense);
    for (deviceRef pseudo : {kImageFileDeviceRef, kIsoWriterDeviceRef, kNoDeviceRef})
        EXPECT_EQ(GDT_DiscReadiness(pseudo), kGdtDiscReady);
}

TEST_F(DriveControlTest, EjectOpensTheTrayAndTellsTheCallerThread) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    MMC_LockDrive(ref, 1, nullptr);  // removal prevented: the eject must allow it first
    std::thread::id caller;
    int16_t code = -99;
    std::thread worker([&] {
        caller = std::this_thread::get_id();
        code = GDT_Eject(ref, nullptr, false);
    });
    worker.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Recorder()->TrayOpen());
    EXPECT_FALSE(Recorder()->HeldExclusively());
    const auto changes = callbacks.DiscChanges();
    ASSERT_FALSE(changes.empty());
    const fakes::DiscChange& ours = changes.back();
    EXPECT_EQ(ours.ref, ref);
    EXPECT_EQ(ours.flag, 1);
    EXPECT_EQ(ours.thread, caller);
}

// A hold kept on the drive (a burn's, a reservation) ends with the eject: the tray query
// that follows sees the open tray, and the next Eject closes it.
TEST_F(DriveControlTest, EjectUnlocksAHeldDrive) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    ASSERT_EQ(GDT_ReserveDrive(ref, true), 0);
    EXPECT_EQ(GDT_TrayStatus(ref), -1);
    EXPECT_EQ(GDT_Eject(ref, nullptr, true), 0);
    EXPECT_FALSE(Recorder()->HeldExclusively());
    ASSERT_EQ(GDT_TrayStatus(ref), 1);
    EXPECT_EQ(GDT_Load(ref, nullptr), 0);
    EXPECT_FALSE(Recorder()->TrayOpen());
    EXPECT_EQ(GDT_TrayStatus(ref), 0);
}

TEST_F(DriveControlTest, BsdPathWithAndWithoutItsPrefix) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    char small[11] = {};
    char path[256] = {};
    EXPECT_EQ(GDT_GetBSDPath(ref, small, sizeof small, false), -1);
    EXPECT_EQ(GDT_GetBSDPath(ref, nullptr, 256, false), -1);
    EXPECT_EQ(GDT_GetBSDPath(kImageFileDeviceRef, path, sizeof path, false), -1);
    ASSERT_EQ(GDT_GetBSDPath(ref, path, sizeof path, true), 0);
    const std::string full = path;
    EXPECT_EQ(full.rfind("/dev/", 0), 0u) << full;
    ASSERT_EQ(GDT_GetBSDPath(ref, path, sizeof path, false), 0);
    EXPECT_EQ(std::string("/dev/") + path, full);
    // A node name short enough to fit 12 bytes loses its prefix as well.
    char twelve[12] = {};
    if (full.size() < sizeof twelve) {
        ASSERT_EQ(GDT_GetBSDPath(ref, twelve, sizeof twelve, false), 0);
        EXPECT_STREQ(twelve, path);
    }
}

TEST_F(DriveControlTest, TocIsTheFullTocAnswer) {
    const deviceRef ref = CdDrive(testsupport::RecordedCd(2, 300, true));
    uint8_t* toc = nullptr;
    int length = 0;
    ASSERT_EQ(GDT_GetTOC(ref, &toc, &length), 0);
    ASSERT_NE(toc, nullptr);
    std::vector<uint8_t> direct(2048);
    ASSERT_EQ(MMC_GetTOC(ref, direct.data(), 2048, 2, 0, 1, nullptr), 0);
    const int stated = direct[0] << 8 | direct[1];
    ASSERT_EQ(length, stated + 2);
    EXPECT_EQ(std::memcmp(toc, direct.data(), static_cast<size_t>(length)), 0);
    std::free(toc);
    EXPECT_EQ(GDT_GetTOC(kNoDeviceRef, &toc, &length), -1);
    EXPECT_EQ(GDT_GetTOC(kImageFileDeviceRef, &toc, &length), -1);
}

TEST_F(DriveControlTest, MmcDiscInfoAndReaderChecks) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdRw));
    uint8_t answer[64] = {};
    ASSERT_EQ(GDT_GetMMCDiscInfo(ref, answer, sizeof answer, nullptr), 0);
    EXPECT_EQ(answer[2] & 0x10, 0x10);
    EXPECT_FALSE(GDT_IsPureReader(ref));
}

TEST_F(DriveControlTest, FilesOffOpticalMediaAreNotOnACd) {
    CdDrive(testsupport::RecordedCd(1, 300, true));
    const auto file = dir.WriteFile("track.aiff", "x");
    deviceRef found = 77;
    EXPECT_EQ(GDT_IsPathFromCDROM(file.c_str(), &found), 0);
    EXPECT_EQ(found, 77u);
    EXPECT_EQ(GDT_IsPathFromCDROM(nullptr, &found), 0);
    EXPECT_EQ(GDT_IsPathFromCDROM((dir.Path() / "missing").c_str(), nullptr), 0);
}

// GVFS shows an audio CD's tracks as ".../gvfs/cdda:host=<device>/Track N.wav"; only that
// exact form names a drive and a track, and the device name cannot reach outside /dev.
TEST_F(DriveControlTest, CddaTrackPathsNameTheirDriveAndTrack) {
    const deviceRef ref = CdDrive(testsupport::RecordedCd(3, 300, true));
    char node[64] = {};
    ASSERT_EQ(GDT_GetBSDPath(ref, node, sizeof node, false), 0);
    const std::string host = std::string("cdda:host=") + node;
    const auto gvfs = dir.Path() / "gvfs";
    struct Case {
        std::filesystem::path path;
        int onCd;
        uint16_t track;
    } cases[] = {
        {gvfs / host / "Track 3.wav", 1, 3},
        {gvfs / host / "Track 99.wav", 1, 99},
        {gvfs / host / "Track 0.wav", 0, 0},
        {gvfs / host / "Track 100.wav", 0, 0},
        {gvfs / host / "Track 03.wav", 0, 0},
        {gvfs / host / "Track 3.aiff", 0, 0},
        {gvfs / host / "Track x.wav", 0, 0},
        {gvfs / host / "Song.wav", 0, 0},
        {dir.Path() / "mnt" / host / "Track 3.wav", 0, 0},
        {gvfs / "cdda:host=" / "Track 3.wav", 0, 0},
        {gvfs / "cdda:host=.." / "Track 3.wav", 0, 0},
        {gvfs / "cdda:host=sr-none" / "Track 3.wav", 0, 3},
    };
    for (const Case& c : cases) {
        deviceRef found = 0;
        EXPECT_EQ(GDT_IsPathFromCDROM(c.path.c_str(), &found), c.onCd) << c.path;
        EXPECT_EQ(found, c.onCd ? ref : 0u) << c.path;
        EXPECT_EQ(GDT_CddaTrackOfPath(c.path.c_str()), c.track) << c.path;
    }
    EXPECT_EQ(GDT_CddaTrackOfPath(nullptr), 0);
}

TEST_F(DriveControlTest, ACddaPathOfADriveWithoutACdIsNotOnACd) {
    const deviceRef ref = DvdDrive(MakeBlankMedium(BlankKind::DvdPlusRw));
    char node[64] = {};
    ASSERT_EQ(GDT_GetBSDPath(ref, node, sizeof node, false), 0);
    const auto path = dir.Path() / "gvfs" / (std::string("cdda:host=") + node) / "Track 1.wav";
    EXPECT_EQ(GDT_IsPathFromCDROM(path.c_str(), nullptr), 0);
}

// Drives that take no commands: nothing is sent and the answers are fixed.
class PureReaderTest : public fakes::DeviceLayerFixture {
  protected:
    void SetUp() override {
        source->Add(fakes::Identity("reader"), /*opens=*/false);
        source->SetHoldsMedium("reader", true);
        StartLayer();
        ref = RefOf("Recorder reader");
    }
    deviceRef ref = 0;
};

TEST_F(PureReaderTest, AnswersWithoutCommands) {
    ASSERT_TRUE(GDT_IsPureReader(ref));
    EXPECT_EQ(GDT_TrayStatus(ref), 0);
    EXPECT_EQ(GDT_Eject(ref, nullptr, false), 0);
    EXPECT_EQ(GDT_Load(ref, nullptr), 0);
    EXPECT_EQ(GDT_ReserveDrive(ref, true), 0);
    uint8_t answer[64];
    std::memset(answer, 0xAB, sizeof answer);
    EXPECT_EQ(GDT_GetMMCDiscInfo(ref, answer, sizeof answer, nullptr), 0);
    EXPECT_EQ(answer[0], 0xAB);
    // The system knows no TOC or size of this disc.
    GDT_DiscInfo* info = nullptr;
    EXPECT_EQ(GDT_GetDiscInfo(ref, &info, nullptr), -1);
    EXPECT_EQ(info, nullptr);
    EXPECT_TRUE(callbacks.DiscChanges().empty());
    EXPECT_EQ(GDT_Erase(ref, 0x10, 0, nullptr), 0);
    AudioCDText* records = nullptr;
    uint16_t count = 0;
    EXPECT_EQ(GDT_CDTEXTInfo(ref, &records, &count), engine_error::kBadArgument);
    uint16_t blockSize = 0;
    uint32_t blocks = 0;
    EXPECT_EQ(GDT_ExtractTrack_Start(ref, 1, &blockSize, &blocks), nullptr);
}

}  // namespace
}  // namespace queriestest

namespace queriestest {
namespace {

// A drive writes when its feature list tells a write feature: a DVD-ROM reader takes commands
// but writes nothing, a recorder of DVD+R alone tells it through the feature's write bit.
TEST_F(DriveControlTest, ADriveWritesWhenItsFeaturesTellWriting) {
    RecorderModel plusROnly = DvdRecorderModel();
    plusROnly.product = "PLUS R ONLY";
    plusROnly.profiles = {profile::kDvdPlusR, profile::kDvdRom};
    RecorderModel reader = DvdReaderModel();
    reader.product = "READER";
    const struct {
        RecorderModel model;
        bool writes;
    } cases[] = {
        {CdRecorderModel(), true}, {DvdRecorderModel(), true}, {plusROnly, true}, {reader, false}};
    for (const auto& c : cases) {
        const deviceRef ref = AddDrive(c.model, Pressed(std::string(2048 * 16, '\0'), true));
        EXPECT_EQ(GDT_DriveWrites(ref), c.writes) << c.model.product;
    }
    EXPECT_FALSE(GDT_DriveWrites(kNoDeviceRef));
    EXPECT_FALSE(GDT_DriveWrites(kImageFileDeviceRef));
}

// A recorder writes a CD session at once when its CD mastering feature is current with
// session at once: with a CD-R in it, not with a DVD; a reader never.
TEST_F(DriveControlTest, ARecorderWritesACdAtOnceWhenItsMasteringFeatureIsCurrent) {
    RecorderModel reader = DvdReaderModel();
    reader.product = "READER";
    EXPECT_TRUE(GDT_DriveWritesCdAtOnce(
        AddDrive(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR))));
    EXPECT_FALSE(GDT_DriveWritesCdAtOnce(
        AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR))));
    EXPECT_FALSE(GDT_DriveWritesCdAtOnce(AddDrive(reader, Pressed(std::string(2048 * 16, '\0'), true))));
    EXPECT_FALSE(GDT_DriveWritesCdAtOnce(kNoDeviceRef));
    EXPECT_FALSE(GDT_DriveWritesCdAtOnce(kImageFileDeviceRef));
}

TEST(FeatureListTest, OnlyAWriteFeatureOrAWriteBitTellsWriting) {
    // The 8-byte header, then features of 4 bytes of header and `data` bytes.
    const auto list = [](std::initializer_list<std::pair<uint16_t, std::vector<uint8_t>>> fs) {
        std::vector<uint8_t> v(8, 0);
        for (const auto& [code, data] : fs) {
            v.insert(v.end(), {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code), 0,
                               static_cast<uint8_t>(data.size())});
            v.insert(v.end(), data.begin(), data.end());
        }
        const uint32_t told = static_cast<uint32_t>(v.size() - 4);
        v[0] = static_cast<uint8_t>(told >> 24);
        v[1] = static_cast<uint8_t>(told >> 16);
        v[2] = static_cast<uint8_t>(told >> 8);
        v[3] = static_cast<uint8_t>(told);
        return v;
    };
    std::vector<uint8_t> cutShort = list({{0x0100, {}}, {0x002D, {0, 0, 0, 0}}});
    cutShort.resize(cutShort.size() - 6);  // the answer ends inside the write feature
    const struct {
        const char* name;
        std::vector<uint8_t> answer;
        bool writes;
    } cases[] = {
        {"header only", list({}), false},
        {"read features only",
         list({{0x0000, {0, 0x10, 1, 0}}, {0x001F, {}}, {0x0107, {3, 0, 0, 0}}}), false},
        {"DVD+R read, not written", list({{0x002B, {0, 0, 0, 0}}}), false},
        {"DVD+R written", list({{0x002B, {1, 0, 0, 0}}}), true},
        {"DVD+RW without data", list({{0x002A, {}}}), false},
        {"CD track at once", list({{0x0100, {}}, {0x002D, {0, 0, 0, 0}}}), true},
        {"BD written", list({{0x0041, {}}}), true},
        {"cut short", cutShort, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GDT_FeaturesTellWriting(c.answer.data(), c.answer.size()), c.writes) << c.name;
    EXPECT_FALSE(GDT_FeaturesTellWriting(nullptr, 0));
}

}  // namespace
}  // namespace queriestest
