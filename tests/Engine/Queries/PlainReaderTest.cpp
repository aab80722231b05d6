// Drives the system opens no command channel to: their discs are described from what the
// block driver knows, their tracks read through it, and every other action does nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DPM_DeviceFileTrack.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/QueryHelpers.h"
#include "Engine/Speeds/WriteSpeeds.h"
#include "QueriesFixture.h"

namespace queriestest {
namespace {

using namespace platform::emulator;

// Reads discs back through a plain reader and compares them with contents the tests made
// themselves. PlainReader puts a disc into such a drive and gives its reference, which then goes
// to Describe, Extract or the GDT calls. AudioAndDataCd also leaves the bytes of its two tracks in
// audio and data, so it must run before a test compares with them. Sent searches the drive's
// command log, to show that an action left the disc alone.
class PlainReaderTest : public QueriesFixture {
  protected:
    // Track 1 audio (100 blocks), track 2 Mode 1 (40 blocks) after a 2-second pre-gap; the
    // files hold a pattern that differs per block.
    std::shared_ptr<Medium> AudioAndDataCd() {
        audio = Pattern(100 * 2352, 3);
        data = Pattern(40 * 2048, 5);
        dir.WriteFile("audio.bin", audio);
        dir.WriteFile("data.bin", data);
        // The pre-gap adds 150 blocks that neither file holds, so track 2 starts at 100 + 150 =
        // 250 and the lead-out lies at 290.
        const auto cue = dir.WriteFile("disc.cue",
                                       "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                       "    INDEX 01 00:00:00\n"
                                       "FILE \"data.bin\" BINARY\n  TRACK 02 MODE1/2048\n"
                                       "    PREGAP 00:02:00\n    INDEX 01 00:00:00\n");
        std::string error;
        auto m = MakeCueSheetMedium(cue, &error);
        EXPECT_TRUE(m) << error;
        return m;
    }
    static std::string Pattern(size_t bytes, int seed) {
        std::string s(bytes, '\0');
        // Since 2048 is a multiple of 256, the product alone would give every 2048-byte block the
        // same bytes. Adding i / 2048 sets them apart: byte 0 is 1 and byte 2048 is 2, with either
        // seed. A block read from the wrong place therefore shows.
        for (size_t i = 0; i < bytes; ++i)
            s[i] = static_cast<char>(i * seed + i / 2048 + 1);
        return s;
    }
    // The whole track through the extraction calls, as the disc-information window reads it.
    std::string Extract(deviceRef ref, uint16_t track, uint16_t* blockSize) {
        uint32_t blocks = 0;
        GDT_Extraction* x = GDT_ExtractTrack_Start(ref, track, blockSize, &blocks);
        EXPECT_NE(x, nullptr) << track;
        if (x == nullptr)
            return {};
        // Sized only after the start call has filled in the block size. Eleven divides neither
        // track length, so the last filled read is a short one: 98 blocks are 8 reads of 11 and
        // one of 10.
        std::vector<uint8_t> buffer(11 * size_t{*blockSize});
        std::string out;
        uint32_t delivered = 0;
        // The end is told by a read that succeeds and delivers 0 blocks, so one more call follows
        // the last data. The total is then held against the count promised at the start.
        do {
            EXPECT_EQ(GDT_ExtractTrack_Continue(x, 11, buffer.data(),
                                                static_cast<uint32_t>(buffer.size()), &delivered),
                      0);
            out.append(reinterpret_cast<char*>(buffer.data()), size_t{delivered} * *blockSize);
        } while (delivered > 0);
        EXPECT_EQ(out.size(), size_t{blocks} * *blockSize);
        EXPECT_EQ(GDT_ExtractTrack_End(x, true), 0);
        return out;
    }
    bool Sent(uint8_t opcode) const {
        // Taken once, so that begin and end belong to the same list.
        const auto log = Log();
        return std::any_of(log.begin(), log.end(),
                           [opcode](const LoggedCommand& c) { return c.Opcode() == opcode; });
    }

    std::string audio;
    std::string data;
};

TEST_F(PlainReaderTest, PressedDvdIsOneMode1TrackOfItsUsedSize) {
    // 32 blocks pressed; its HFS+ volume covers 10 x 4096 bytes, that is 20 blocks.
    const deviceRef ref = PlainReader(Pressed(HfsPlusHead(10, 4096), true));
    ASSERT_TRUE(GDT_IsPureReader(ref));
    int16_t code = -99;
    const DiscInfoPtr info = Describe(ref, &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mediaType, kGdtMediaDvd);
    EXPECT_EQ(info->dvdSpec, 1);
    EXPECT_EQ(info->discStatus, 1);
    EXPECT_EQ(info->freeBlocks, 0u);
    EXPECT_EQ(info->usedBlocks, 20u);
    EXPECT_EQ(info->maxSessionBlocks, 20u);
    EXPECT_EQ(info->maxTrackBlocks, 20u);
    EXPECT_EQ(info->sessionCount, 1);
    ASSERT_EQ(info->trackCount, 1);
    // The whole record is compared, so fields without a check of their own count too. The values
    // begin with session, track and mode, and end with start and length.
    const GDT_OneTrack expected{1, 1, 8, 0, 0, 20};
    EXPECT_EQ(std::memcmp(&info->tracks[0], &expected, sizeof expected), 0);
}

TEST_F(PlainReaderTest, CdIsDescribedFromItsFullToc) {
    const deviceRef ref = PlainReader(AudioAndDataCd());
    const DiscInfoPtr info = Describe(ref);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mediaType, kGdtMediaCd);
    EXPECT_EQ(info->dvdSpec, 0);
    EXPECT_EQ(info->discStatus, 1);
    EXPECT_EQ(info->sessionCount, 1);
    EXPECT_EQ(info->audioTrackCount, 1);
    ASSERT_EQ(info->trackCount, 2);
    // Track 1 stops 152 blocks before track 2 starts; track 2 ends 2 blocks before the lead-out.
    const GDT_OneTrack first{1, 1, 0, 0, 0, 250 - 152};
    const GDT_OneTrack second{1, 2, 8, 0, 250, 40 - 2};
    EXPECT_EQ(std::memcmp(&info->tracks[0], &first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(&info->tracks[1], &second, sizeof second), 0);
    // Only the tracks' own lengths are added: 98 + 38 = 136. The 152 blocks between the end of
    // track 1 and the start of track 2 are left out.
    EXPECT_EQ(info->usedBlocks, 98u + 38u);
}

TEST_F(PlainReaderTest, SessionsOfAMultisessionCdComeFromItsToc) {
    auto m = testsupport::TwoSessionCd();
    // Refers into the medium, which m keeps alive to the end of the test. The second session's
    // start is thus taken from the disc itself and not repeated here as a number.
    const TrackInfo& second = m->tracks[1];
    const DiscInfoPtr info = Describe(PlainReader(m));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sessionCount, 2);
    EXPECT_EQ(info->discType, 0x20);
    ASSERT_EQ(info->trackCount, 2);
    // Each track is the last of its session: it ends 2 blocks before that session's lead-out.
    const GDT_OneTrack first{1, 1, 8, 0, 0, 1000 - 2};
    const GDT_OneTrack last{2, 2, 8, 0, second.start, 500 - 2};
    EXPECT_EQ(std::memcmp(&info->tracks[0], &first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(&info->tracks[1], &last, sizeof last), 0);
    // The gap between the sessions is not counted here, unlike in the description of an own image.
    EXPECT_EQ(info->usedBlocks, 998u + 498u);
}

TEST_F(PlainReaderTest, TocAndPathAreTheBlockDriversAndEqualARecordersAnswer) {
    const deviceRef plain = PlainReader(testsupport::RecordedCd(2, 300, true));
    const deviceRef commands = CdDrive(testsupport::RecordedCd(2, 300, true));
    std::vector<uint8_t> tocs[2];
    const deviceRef refs[2] = {plain, commands};
    for (int i = 0; i < 2; ++i) {
        uint8_t* toc = nullptr;
        int length = 0;
        ASSERT_EQ(GDT_GetTOC(refs[i], &toc, &length), 0);
        ASSERT_NE(toc, nullptr);
        // Copied before the buffer is freed, as the caller owns what GDT_GetTOC allocates. The
        // vectors compare lengths as well as bytes.
        tocs[i].assign(toc, toc + length);
        std::free(toc);
    }
    EXPECT_EQ(tocs[0], tocs[1]);
    char path[64] = {};
    ASSERT_EQ(GDT_GetBSDPath(plain, path, sizeof path, false), 0);
    EXPECT_EQ(std::string(path).rfind("sr-emu", 0), 0u) << path;
}

TEST_F(PlainReaderTest, TracksAreReadRawThroughTheBlockDriver) {
    const deviceRef ref = PlainReader(AudioAndDataCd());
    uint16_t blockSize = 0;
    const std::string track1 = Extract(ref, 1, &blockSize);
    EXPECT_EQ(blockSize, 2352);
    // Extraction stops at the length the description gives, 98 blocks, although the file behind
    // the track holds 100.
    EXPECT_EQ(track1, audio.substr(0, 98 * 2352));
    const std::string track2 = Extract(ref, 2, &blockSize);
    EXPECT_EQ(blockSize, 2048);  // the raw sector stripped to its user data
    EXPECT_EQ(track2, data.substr(0, 38 * 2048));
    uint16_t size = 0;
    uint32_t blocks = 0;
    EXPECT_EQ(GDT_ExtractTrack_Start(ref, 3, &size, &blocks), nullptr);
}

// A copy reads a plain reader's data track through its node as 2048-byte blocks.
TEST_F(PlainReaderTest, CookedReadsThroughTheNodeAreTheBlocks) {
    const deviceRef ref = PlainReader(AudioAndDataCd());
    char path[64] = {};
    ASSERT_EQ(GDT_GetBSDPath(ref, path, sizeof path, true), 0);
    // Start and length are those the disc's description gives for track 2. PrepareAll comes first
    // and tells the block count and size; one NextBlocks call then fetches all 38 blocks.
    DPM_DeviceFileTrack track(path, 250, 38, true);
    uint16_t blockSize = 0;
    ASSERT_EQ(track.PrepareAll(&blockSize, nullptr, nullptr), 38u);
    EXPECT_EQ(blockSize, 2048);
    std::string out(38 * 2048, '\0');
    uint32_t got = 0;
    ASSERT_EQ(track.NextBlocks(out.data(), static_cast<uint32_t>(out.size()), 38, &got), 0);
    EXPECT_EQ(got, 38u);
    EXPECT_EQ(out, data.substr(0, 38 * 2048));
}

// Which drive a device node belongs to and whether it holds a CD, as a file's volume is traced.
TEST_F(PlainReaderTest, CdOfADeviceNodeWhetherOrNotTheDriveTakesCommands) {
    // All four drives exist at once, so the node has to lead to the right one among them and not
    // just to some drive.
    struct Case {
        const char* what;
        deviceRef ref;
        int cd;
    } cases[] = {
        {"plain reader, CD", PlainReader(AudioAndDataCd()), 1},
        {"plain reader, DVD", PlainReader(Pressed(HfsPlusHead(10, 4096), true)), 0},
        {"recorder, CD", CdDrive(testsupport::RecordedCd(1, 300, true)), 1},
        {"recorder, DVD", DvdDrive(Pressed(std::string(32 * 2048, 'd'), true)), 0},
    };
    for (const Case& c : cases) {
        char path[64] = {};
        ASSERT_EQ(GDT_GetBSDPath(c.ref, path, sizeof path, true), 0) << c.what;
        deviceRef found = 0;
        EXPECT_EQ(CdDriveOfDeviceNode(path, &found), c.cd) << c.what;
        // The drive is named even when the answer is 0 for a DVD. Only a node that belongs to no
        // drive leaves the reference as it was, which the 77 below shows.
        EXPECT_EQ(found, c.ref) << c.what;
    }
    deviceRef found = 77;
    EXPECT_EQ(CdDriveOfDeviceNode("/dev/sr-nowhere", &found), 0);
    EXPECT_EQ(found, 77u);
}

TEST_F(PlainReaderTest, NoDiscIsMinusOne) {
    const deviceRef ref = PlainReader(nullptr);
    int16_t code = 0;
    EXPECT_FALSE(Describe(ref, &code));
    EXPECT_EQ(code, -1);
    uint8_t* toc = nullptr;
    int length = 0;
    // Without a disc this call still succeeds and only the null buffer tells that there is no TOC,
    // whereas the description fails with -1.
    EXPECT_EQ(GDT_GetTOC(ref, &toc, &length), 0);
    EXPECT_EQ(toc, nullptr);
}

TEST_F(PlainReaderTest, ActionsDoNothingAndSendNothingThatChangesTheDisc) {
    auto m = testsupport::RecordedCd(1, 300, true);
    // Made rewritable and erasable, so that the erase below has a disc it could blank; on a disc
    // that cannot be erased, sending nothing would prove little.
    m->profile = profile::kCdRw;
    m->erasable = true;
    const deviceRef ref = PlainReader(m);
    ASSERT_TRUE(Describe(ref)) << "the disc is known";
    EXPECT_EQ(GDT_TrayStatus(ref), 0);
    EXPECT_EQ(GDT_Load(ref, nullptr), 0);
    EXPECT_EQ(GDT_ReserveDrive(ref, true), 0);
    EXPECT_FALSE(Recorder()->HeldExclusively());
    EXPECT_EQ(GDT_Erase(ref, 0x10, 0, nullptr), 0);
    EXPECT_FALSE(Sent(kBlank));
    EXPECT_EQ(GDT_Eject(ref, nullptr, false), 0);
    EXPECT_FALSE(Recorder()->TrayOpen());
    EXPECT_TRUE(callbacks.DiscChanges().empty());
    uint8_t answer[64];
    // The fill shows whether the answer was written. The call returns 0 and leaves the buffer as
    // it was, so its code does not tell that data arrived.
    std::memset(answer, 0xAB, sizeof answer);
    EXPECT_EQ(GDT_GetMMCDiscInfo(ref, answer, sizeof answer, nullptr), 0);
    EXPECT_EQ(answer[0], 0xAB);
    AudioCDText* records = nullptr;
    uint16_t count = 0;
    EXPECT_EQ(GDT_CDTEXTInfo(ref, &records, &count), engine_error::kBadArgument);
    uint32_t writeOnce = 7;
    uint16_t profile = 7, low = 7, high = 7;
    EXPECT_EQ(GDT_GetMediaSpeed(ref, &writeOnce, &profile, &low, &high, nullptr), 0);
    // Four values preset to 7 add up to 28 when the call leaves them all alone, even though it
    // returns 0.
    EXPECT_EQ(writeOnce + profile + low + high, 28u);
    EXPECT_FALSE(Sent(0x5A)) << "no capabilities asked of a plain reader";
}

}  // namespace
}  // namespace queriestest
