/*
 * Runs the writer in track-at-once mode against emulated CD recorders, from opening a handle to
 * closing the disc. The usual path is Open, Session, Track, Stream, then the closes of track,
 * session and CD; the tests look at page 05 after the opening steps, at the logged WRITEs after
 * streaming, and at the finished medium after the closes. Two helpers carry a real ISO image
 * through that path and compare the exported disc with it. The command log is cleared just before
 * streaming, so the WRITEs counted belong to that stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/DPMs/Tracks/DPM_Blank.h"
#include "Engine/DPMs/Tracks/DPM_RawDataFile.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/Writers/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::emulator;
using writertest::Options;

// Reads the file as raw bytes; a file that can't be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TrackAtOnceWriterTest : public writertest::WriterFixture {
  protected:
    std::filesystem::path MakeIso() {
        std::string payload(300000, '\0');
        // i * 7 alone repeats every 256 bytes and would make all 2048-byte blocks alike. Adding i
        // / 311 shifts the pattern, so block 0 starts with 0 and block 1 with 6, and neighbouring
        // blocks that trade places show up in the comparison.
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(i * 7 + i / 311);
        dir.WriteFile("tree/payload.bin", payload);
        dir.WriteFile("tree/readme.txt", "written by the track writer\n");
        const auto iso = dir.Path() / "input.iso";
        // ASSERT macros can't be used in a function that returns a value, so a failed tool run is
        // recorded here and the path is returned all the same.
        EXPECT_EQ(isotest::RunTool({"genisoimage", "-quiet", "-R", "-V", "WRITER", "-o",
                                    iso.string(), (dir.Path() / "tree").string()})
                      .exitCode,
                  0);
        return iso;
    }

    // `iso` written as one Mode 1 track at once to the blank CD-R in `ref`, its session closed;
    // the WRITE commands that carried it.
    std::vector<writertest::WriteCommand> WriteIsoTrack(deviceRef ref,
                                                        const std::filesystem::path& iso) {
        myBurnEng_Pack* h = Open(ref);
        EXPECT_NE(h, nullptr);
        if (h == nullptr)
            return {};
        EXPECT_EQ(Session(h, 0, 8, 0), 0);
        EXPECT_EQ(Track(h, 1, 8, 2048), 0);
        DPM_RawDataFile producer(iso.c_str(), 2048, 0, 0, 2048);
        uint16_t blockSize = 0;
        // More than 64 blocks means at least three WRITEs at 32 blocks each, which
        // IsoStreamedToCdRExportsEqual relies on.
        EXPECT_GT(producer.PrepareAll(&blockSize, nullptr, nullptr), 64u);
        Recorder()->ClearCommandLog();
        EXPECT_EQ(Stream(h, producer), 0);
        // Taken before the closes, so the result describes the streaming alone.
        const auto writes = Writes();
        EXPECT_EQ(CDWriterEx_CloseTrack(h), 0);
        EXPECT_EQ(CDWriterEx_CloseSession(h), 0);
        EXPECT_EQ(CDWriterEx_CloseCD(h, 0), 0);
        return writes;
    }
    // The last recorder's disc, exported into `name`, holds `iso` block for block.
    void ExpectExportEquals(const std::filesystem::path& iso, const std::string& name) {
        const auto out = dir.Path() / name;
        std::filesystem::create_directory(out);
        std::string error;
        ASSERT_TRUE(ExportMedium(*Recorder()->CurrentMedium(), out.string(), &error)) << error;
        EXPECT_TRUE(ReadAll(out / "disc.iso") == ReadAll(iso)) << name;
    }

    testsupport::TempDir dir;
};

TEST_F(TrackAtOnceWriterTest, IsoStreamedToCdRExportsEqual) {
    const auto iso = MakeIso();
    const auto writes = WriteIsoTrack(CdDrive(MakeBlankMedium(BlankKind::CdR)), iso);
    ASSERT_GT(writes.size(), 2u);
    EXPECT_EQ(writes[0].lba, 0);
    for (size_t i = 0; i + 1 < writes.size(); ++i)
        EXPECT_LE(writes[i].blocks, 32) << "write " << i;
    EXPECT_EQ(writes[0].blocks, 32);
    ExpectExportEquals(iso, "export");
}

TEST_F(TrackAtOnceWriterTest, ChunksAndPageFollowTheTrackMode) {
    // The chunks are 60 blocks split by what fits in 65536 bytes: 65536 / 2352 gives 27, so 27 +
    // 27 + 6; 2048 gives 32, so 32 + 28; 2336 and 2332 give 28, so 28 + 28 + 4.
    const struct {
        uint8_t mode;
        uint16_t blockSize;
        std::vector<uint16_t> chunks;
    } cases[] = {
        {0, 2352, {27, 27, 6}},
        {8, 2048, {32, 28}},
        {9, 2336, {28, 28, 4}},
        {13, 2332, {28, 28, 4}},
    };
    for (const auto& c : cases) {
        const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
        myBurnEng_Pack* h = Open(ref);
        ASSERT_NE(h, nullptr);
        // Modes 9 and 13 go with session type 0x20, modes 0 and 8 with 0x00.
        ASSERT_EQ(Session(h, c.mode == 8 || c.mode == 0 ? 0x00 : 0x20, c.mode, 0), 0);
        ASSERT_EQ(Track(h, 1, c.mode, c.blockSize, c.mode == 0 ? 150 : 0), 0);
        auto page = Page05(ref);
        EXPECT_EQ(page[2] & 0x0F, 1) << int(c.mode);  // track at once
        EXPECT_EQ(page[4], c.mode) << int(c.mode);
        // The low four bits of byte 3 tell data (4) from audio (0).
        EXPECT_EQ(page[3] & 0x0F, c.mode == 0 ? 0 : 4) << int(c.mode);
        // The top two bits are the multi-session field; 3 lets another session follow.
        EXPECT_EQ(page[3] >> 6, 3) << int(c.mode);
        // Bytes 14 and 15 hold the audio pause length, high byte first: the 150 passed to Track
        // for audio, 0 for data.
        EXPECT_EQ(page[14] << 8 | page[15], c.mode == 0 ? 150 : 0) << int(c.mode);
        DPM_Blank blank(c.blockSize, 60);
        blank.PrepareAll(nullptr, nullptr, nullptr);
        Recorder()->ClearCommandLog();
        ASSERT_EQ(Stream(h, blank), 0) << int(c.mode);
        std::vector<uint16_t> chunks;
        for (const auto& w : Writes()) {
            chunks.push_back(w.blocks);
            EXPECT_EQ(w.bytes, uint32_t{w.blocks} * c.blockSize);
        }
        EXPECT_EQ(chunks, c.chunks) << int(c.mode);
        EXPECT_EQ(CDWriterEx_CloseTrack(h), 0);
        EXPECT_EQ(CDWriterEx_CloseCD(h, 0), 0);
    }
}

// No WRITE carries more than the recorder takes in one command, down to the smallest transfer
// the emulator allows, and a track written so reads back equal.
TEST_F(TrackAtOnceWriterTest, ChunksKeepToTheRecordersLargestTransfer) {
    // A chunk is the largest number of whole blocks within the transfer limit, and 65536 bytes
    // stays the ceiling for larger limits: 16384 / 2336 gives 7, 4096 / 2352 gives 1, and a limit
    // of 1 << 20 still gives 32 blocks of 2048.
    const struct {
        uint32_t largest;
        uint8_t mode;
        uint16_t blockSize;
        uint16_t chunk;  // blocks per WRITE
    } cases[] = {
        {2048, 8, 2048, 1},  {4096, 8, 2048, 2},   {8192, 8, 2048, 4},   {4096, 0, 2352, 1},
        {16384, 9, 2336, 7}, {16384, 13, 2332, 7}, {65536, 8, 2048, 32}, {1 << 20, 8, 2048, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.largest) + " bytes, mode " + std::to_string(c.mode));
        RecorderModel model = CdRecorderModel();
        model.maxTransferBytes = c.largest;
        const deviceRef ref = ModelDrive(std::move(model), MakeBlankMedium(BlankKind::CdR));
        myBurnEng_Pack* h = Open(ref);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(Session(h, c.mode == 8 || c.mode == 0 ? 0x00 : 0x20, c.mode, 0), 0);
        ASSERT_EQ(Track(h, 1, c.mode, c.blockSize, c.mode == 0 ? 150 : 0), 0);
        DPM_Blank blank(c.blockSize, 60);
        blank.PrepareAll(nullptr, nullptr, nullptr);
        Recorder()->ClearCommandLog();
        ASSERT_EQ(Stream(h, blank), 0);
        const auto writes = Writes();
        // Rounds up, since the last WRITE may be short: 60 blocks in chunks of 7 take (60 + 6) / 7
        // = 9 WRITEs, the ninth with 4 blocks.
        ASSERT_EQ(writes.size(), (60u + c.chunk - 1) / c.chunk);
        for (const auto& w : writes)
            EXPECT_LE(w.bytes, c.largest);
        EXPECT_EQ(writes.front().blocks, c.chunk);
        EXPECT_EQ(CDWriterEx_CloseTrack(h), 0);
        EXPECT_EQ(CDWriterEx_CloseCD(h, 0), 0);
    }

    const auto iso = MakeIso();
    RecorderModel model = CdRecorderModel();
    // Exactly one Mode 1 block, so the whole image has to go out one block per WRITE.
    model.maxTransferBytes = 2048;
    const auto writes =
        WriteIsoTrack(ModelDrive(std::move(model), MakeBlankMedium(BlankKind::CdR)), iso);
    EXPECT_TRUE(std::all_of(writes.begin(), writes.end(),
                            [](const writertest::WriteCommand& w) { return w.blocks == 1; }));
    ExpectExportEquals(iso, "export-small");
}

// A block larger than the recorder takes in one command fails at once, unsent, at its block.
TEST_F(TrackAtOnceWriterTest, ABlockLargerThanTheLargestTransferFailsUnsent) {
    RecorderModel model = CdRecorderModel();
    model.maxTransferBytes = 2048;
    const deviceRef ref = ModelDrive(std::move(model), MakeBlankMedium(BlankKind::CdR));
    myBurnEng_Pack* h = Open(ref);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Session(h, 0x00, 0, 0), 0);
    ASSERT_EQ(Track(h, 1, 0, 2352, 150), 0);
    DPM_Blank blank(2352, 10);
    blank.PrepareAll(nullptr, nullptr, nullptr);
    Recorder()->ClearCommandLog();
    // Opening the session and track succeeds; the limit shows up when 2352-byte blocks meet a
    // 2048-byte transfer.
    EXPECT_EQ(Stream(h, blank), -1191);
    EXPECT_TRUE(Writes().empty());
    RecorderFailure failure;
    ASSERT_EQ(CDWriterEx_GetFailure(h, &failure), 0);
    // The failure names the WRITE and its first block even though no WRITE reached the drive's
    // log.
    EXPECT_STREQ(failure.command, "WRITE(10)");
    EXPECT_EQ(failure.where, FailedBlock::kAt);
    EXPECT_EQ(failure.block, 0);
    CDWriterEx_CloseCD(h, 0);
}

// The disc's catalogue number goes on every track, an ISRC on its own audio track only: the
// page carries each track's codes, a track without one clears the last track's.
TEST_F(TrackAtOnceWriterTest, CodesGoOnTheirTracksThroughThePage) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    myBurnEng_Pack* h = Open(ref);
    ASSERT_NE(h, nullptr);
    // The catalogue number is given once, with the session, and has to reappear in the page for
    // each of the three tracks below.
    ASSERT_EQ(CDWriterEx_CreateSession(h, 0, 0, 0, 1, 0, 0, 0, 0, "0123456789012", nullptr, nullptr,
                                       0, 0, nullptr, 0, nullptr, 0, 0),
              0);
    // The second track has no ISRC, so the first one's must be gone from the page. The third has 7
    // characters where an ISRC has 12, and counts as having none.
    const struct {
        const char* isrc;
        const char* want;
    } tracks[] = {{"DEABC2600001\0", "DEABC2600001"}, {nullptr, ""}, {"DEABC26", ""}};
    for (uint8_t n = 1; n <= 3; ++n) {
        const auto& t = tracks[n - 1];
        ASSERT_EQ(
            CDWriterEx_CreateTrack(h, n, 0, 2352, 1, 0, 0, 0, 150, nullptr, t.isrc, nullptr, 0), 0);
        auto page = Page05(ref);
        // Bit 0x80 marks the catalogue number as valid; its 13 digits follow in bytes 17 to 29.
        // Byte 32 has the same mark for the ISRC.
        EXPECT_EQ(page[16], 0x80) << int(n);
        std::string mcn;
        for (size_t i = 17; i < 30; ++i)
            mcn += static_cast<char>(page[i]);
        EXPECT_EQ(mcn, "0123456789012") << int(n);
        EXPECT_EQ(page[32], t.want[0] != '\0' ? 0x80 : 0) << int(n);
        DPM_Blank blank(2352, 300);
        blank.PrepareAll(nullptr, nullptr, nullptr);
        ASSERT_EQ(Stream(h, blank), 0);
        ASSERT_EQ(CDWriterEx_CloseTrack(h), 0);
    }
    EXPECT_EQ(CDWriterEx_CloseSession(h), 0);
    EXPECT_EQ(CDWriterEx_CloseCD(h, 0), 0);
    const auto medium = Recorder()->CurrentMedium();
    EXPECT_EQ(medium->mcn, "0123456789012");
    ASSERT_EQ(medium->tracks.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(medium->tracks[i].isrc, tracks[i].want) << i;
}

TEST_F(TrackAtOnceWriterTest, LastSessionWithFinalizeAllowsNoNextSession) {
    // Multi-session is 0 only when finalize is set and the session is the last one. With two
    // sessions planned, the first still leaves the disc open (3) despite finalize.
    const struct {
        bool finalize;
        uint8_t sessions, multiSession;
    } cases[] = {{true, 1, 0}, {false, 1, 3}, {true, 2, 3}};
    for (const auto& c : cases) {
        const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
        Options o;
        o.finalize = c.finalize;
        o.sessions = c.sessions;
        myBurnEng_Pack* h = Open(ref, o);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(Session(h, 0, 0, 0), 0);
        auto page = Page05(ref);
        EXPECT_EQ(page[3] >> 6, c.multiSession) << c.finalize << int(c.sessions);
        // Session already puts the pause of 150 in the page, before any track is created.
        EXPECT_EQ(page[15], 150);
        CDWriterEx_CloseCD(h, 0);
    }
}

TEST_F(TrackAtOnceWriterTest, ClosingTheLastSessionOfACdSendsFunction2) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    Options o;
    // Finalize has to be set before Open, because the options reach the writer through that call.
    o.finalize = true;
    myBurnEng_Pack* h = Open(ref, o);
    EXPECT_EQ(WriteTrackAndCloseSession(h, 300), 2);
    CDWriterEx_CloseCD(h, 0);
}

}  // namespace
