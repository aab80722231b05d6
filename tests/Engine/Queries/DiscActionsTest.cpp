// Erase, track extraction, CD-Text and verify reads on emulated recorders.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/DiscQueries.h"
#include "Platform/Emulator/Media/CdText.h"
#include "QueriesFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/Device/DeviceLayerFixture.h"

namespace queriestest {
namespace {

using namespace platform::emulator;

std::vector<uint8_t> Packs(const cdtext::TextsByType& kinds) {
    return cdtext::PacksFromTexts(kinds);
}

class DiscActionsTest : public QueriesFixture {
  protected:
    std::shared_ptr<Medium> RecordedCdRw() {
        auto m = testsupport::RecordedCd(1, 500, true);
        m->profile = profile::kCdRw;
        m->erasable = true;
        m->atip->rewritable = true;
        m->formats = MakeBlankMedium(BlankKind::CdRw)->formats;
        return m;
    }
    // Tracks of 2048-, 2336- and 2352-byte blocks, each from a file of its own.
    std::shared_ptr<Medium> MixedCd(std::string* mode1) {
        *mode1 = std::string(40 * 2048, '\0');
        for (size_t i = 0; i < mode1->size(); ++i)
            (*mode1)[i] = static_cast<char>(i * 7 + i / 2048);
        dir.WriteFile("t1.bin", *mode1);
        dir.WriteFile("t2.bin", std::string(30 * 2336, '\x02'));
        dir.WriteFile("t3.bin", std::string(50 * 2352, '\x03'));
        const auto cue = dir.WriteFile("mixed.cue",
                                       "FILE \"t1.bin\" BINARY\n  TRACK 01 MODE1/2048\n"
                                       "    INDEX 01 00:00:00\n"
                                       "FILE \"t2.bin\" BINARY\n  TRACK 02 MODE2/2336\n"
                                       "    INDEX 01 00:00:00\n"
                                       "FILE \"t3.bin\" BINARY\n  TRACK 03 AUDIO\n"
                                       "    INDEX 01 00:00:00\n");
        std::string error;
        auto m = MakeCueSheetMedium(cue, &error);
        EXPECT_TRUE(m) << error;
        return m;
    }
};

TEST_F(DiscActionsTest, EraseBlanksAndThePollSeesTheEnd) {
    for (uint8_t type : {uint8_t{0x10}, uint8_t{0x11}}) {
        const deviceRef ref = CdDrive(RecordedCdRw());
        MMC_SenseData sense;
        ASSERT_EQ(GDT_Erase(ref, type, 0, &sense), 0);
        const auto log = Log();
        const auto blank = std::find_if(log.begin(), log.end(),
                                        [](const auto& c) { return c.Opcode() == kBlank; });
        ASSERT_NE(blank, log.end());
        EXPECT_EQ(blank->cdb[1], type);
        // The window's poll: until the disc information is whole again and erasable.
        int polls = 0;
        uint8_t answer[64] = {};
        while (polls < 100) {
            std::memset(answer, 0xFF, sizeof answer);
            if (GDT_GetMMCDiscInfo(ref, answer, sizeof answer, nullptr) == 0 && answer[9] == 0 &&
                answer[10] == 0 && answer[11] == 0 && (answer[2] & 0x10) != 0)
                break;
            clock.Advance(1000);
            ++polls;
        }
        EXPECT_GT(polls, 0) << "the blank runs on after the command returns";
        EXPECT_LT(polls, 100);
        EXPECT_EQ(answer[2] & 3, 0) << "blank after the erase";
    }
}

TEST_F(DiscActionsTest, ExtractionGivesEachTrackInItsOwnBlockSize) {
    std::string mode1;
    const deviceRef ref = CdDrive(MixedCd(&mode1));
    struct Case {
        uint16_t track;
        uint16_t blockSize;
    } cases[] = {{1, 2048}, {2, 2336}, {3, 2352}};
    for (const Case& c : cases) {
        uint16_t blockSize = 0;
        uint32_t blocks = 0;
        GDT_Extraction* x = GDT_ExtractTrack_Start(ref, c.track, &blockSize, &blocks);
        ASSERT_NE(x, nullptr) << c.track;
        EXPECT_EQ(blockSize, c.blockSize) << c.track;
        EXPECT_GT(blocks, 0u);
        EXPECT_TRUE(Recorder()->HeldExclusively());
        EXPECT_EQ(GDT_ExtractTrack_End(x, true), 0);
        EXPECT_FALSE(Recorder()->HeldExclusively());
    }
}

TEST_F(DiscActionsTest, ExtractedDataEqualsTheMediumAndEndsWithZeroDelivered) {
    std::string mode1;
    const deviceRef ref = CdDrive(MixedCd(&mode1));
    uint16_t blockSize = 0;
    uint32_t blocks = 0;
    GDT_Extraction* x = GDT_ExtractTrack_Start(ref, 1, &blockSize, &blocks);
    ASSERT_NE(x, nullptr);
    std::string out;
    std::vector<uint8_t> buffer(7 * blockSize);
    uint32_t delivered = 0;
    do {
        ASSERT_EQ(GDT_ExtractTrack_Continue(x, 7, buffer.data(), buffer.size(), &delivered), 0);
        out.append(reinterpret_cast<char*>(buffer.data()), delivered * blockSize);
    } while (delivered > 0);
    EXPECT_EQ(out.size(), size_t{blocks} * blockSize);
    EXPECT_EQ(blocks, 40u);
    const auto extracted = dir.WriteFile("extracted.bin", out);
    const auto result =
        isotest::RunTool({"cmp", extracted.string(), (dir.Path() / "t1.bin").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(GDT_ExtractTrack_Continue(x, 7, buffer.data(), buffer.size(), &delivered), 0);
    EXPECT_EQ(delivered, 0u);
    // End without release: the drive stays held until the caller releases it.
    EXPECT_EQ(GDT_ExtractTrack_End(x, false), 0);
    EXPECT_TRUE(Recorder()->HeldExclusively());
    EXPECT_EQ(GDT_ReserveDrive(ref, false), 0);
    EXPECT_FALSE(Recorder()->HeldExclusively());
}

TEST_F(DiscActionsTest, ExtractionRefusals) {
    const deviceRef ref = CdDrive(testsupport::RecordedCd(2, 300, true));
    uint16_t blockSize = 0;
    uint32_t blocks = 0;
    EXPECT_EQ(GDT_ExtractTrack_Start(ref, 3, &blockSize, &blocks), nullptr);
    EXPECT_FALSE(Recorder()->HeldExclusively());
    EXPECT_EQ(GDT_ExtractTrack_Start(ref, 0, &blockSize, &blocks), nullptr);
    EXPECT_EQ(GDT_ExtractTrack_Start(kNoDeviceRef, 1, &blockSize, &blocks), nullptr);
    EXPECT_EQ(GDT_ExtractTrack_Start(ref, 1, nullptr, &blocks), nullptr);
    uint32_t delivered = 9;
    uint8_t buffer[2048];
    EXPECT_EQ(GDT_ExtractTrack_Continue(nullptr, 1, buffer, sizeof buffer, &delivered),
              engine_error::kBadArgument);
    EXPECT_EQ(delivered, 0u);
    EXPECT_EQ(GDT_ExtractTrack_End(nullptr, true), 0);
}

// An unreadable audio block comes as zeros; the extraction counts it (not in the run-out).
TEST_F(DiscActionsTest, UnreadableAudioBlocksAreCounted) {
    dir.WriteFile("audio.bin", std::string(300 * 2352, '\x05'));
    const auto cue = dir.WriteFile("audio.cue",
                                   "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                   "    INDEX 01 00:00:00\n");
    std::string error;
    auto medium = MakeCueSheetMedium(cue, &error);
    ASSERT_TRUE(medium) << error;
    const deviceRef ref = CdDrive(medium);
    Recorder()->AddUnreadableBlocks(medium->tracks[0].start + 20, 2);
    uint16_t blockSize = 0;
    uint32_t blocks = 0;
    GDT_Extraction* x = GDT_ExtractTrack_Start(ref, 1, &blockSize, &blocks);
    ASSERT_NE(x, nullptr);
    std::vector<uint8_t> buffer(size_t{blocks} * blockSize);
    uint32_t delivered = 0;
    uint32_t total = 0;
    do {
        ASSERT_EQ(GDT_ExtractTrack_Continue(x, blocks, buffer.data(), buffer.size(), &delivered),
                  0);
        total += delivered;
    } while (delivered > 0);
    EXPECT_EQ(total, blocks);
    EXPECT_EQ(GDT_ExtractTrack_UnreadableBlocks(x), 2u);
    EXPECT_EQ(GDT_ExtractTrack_End(x, true), 0);
    EXPECT_EQ(GDT_ExtractTrack_UnreadableBlocks(nullptr), 0u);
}

// A burn's hold is not ended by an extraction that found the drive held already.
TEST_F(DiscActionsTest, ExtractionInsideAnotherHoldLeavesIt) {
    const deviceRef ref = CdDrive(testsupport::RecordedCd(1, 300, true));
    ASSERT_EQ(GDT_ReserveDrive(ref, true), 0);
    uint16_t blockSize = 0;
    uint32_t blocks = 0;
    GDT_Extraction* x = GDT_ExtractTrack_Start(ref, 1, &blockSize, &blocks);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(GDT_ExtractTrack_End(x, true), 0);
    EXPECT_TRUE(Recorder()->HeldExclusively());
}

TEST_F(DiscActionsTest, CdTextGivesEveryTitleAndPerformer) {
    auto m = testsupport::RecordedCd(3, 300, true);
    const std::vector<std::string> titles = {"Disc Title", "First", "A much longer second title",
                                             "Third"};
    const std::vector<std::string> performers = {"Band", "Singer One", "", "Singer Three"};
    m->cdText = Packs({{0x80, titles}, {0x81, performers}});
    // The emulator's own reading of the same packs agrees with what is written here.
    ASSERT_EQ(cdtext::Texts(m->cdText, 0x80), titles);
    const deviceRef ref = CdDrive(m);
    AudioCDText* records = nullptr;
    uint16_t count = 0;
    ASSERT_EQ(GDT_CDTEXTInfo(ref, &records, &count), 0);
    ASSERT_EQ(count, 4);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(records[i].title, titles[i].c_str());
        EXPECT_STREQ(records[i].performer, performers[i].c_str());
    }
    std::free(records);
}

TEST_F(DiscActionsTest, CdTextOfATocFileComesBackWhole) {
    dir.WriteFile("songs.bin", std::string(2352 * 300, '\0'));
    const auto toc = dir.WriteFile("songs.toc", R"(CD_DA
// the disc's own texts
CD_TEXT {
  LANGUAGE_MAP { 0 : EN }
  LANGUAGE 0 { TITLE "Night \"Live\"" PERFORMER "The Band" }
}
TRACK AUDIO
CD_TEXT { LANGUAGE 0 { TITLE "Opening" PERFORMER "Singer A" SONGWRITER "W" } }
FILE "songs.bin" 0 00:02:00
TRACK AUDIO
CD_TEXT { LANGUAGE 0 { TITLE "A second title longer than twelve" PERFORMER "Singer B" } }
FILE "songs.bin" 00:02:00 00:02:00
)");
    std::string error;
    auto m = MakeTocMedium(toc, &error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->tracks.size(), 2u);
    const deviceRef ref = CdDrive(m);
    AudioCDText* records = nullptr;
    uint16_t count = 0;
    ASSERT_EQ(GDT_CDTEXTInfo(ref, &records, &count), 0);
    ASSERT_EQ(count, 3);
    const char* titles[] = {"Night \"Live\"", "Opening", "A second title longer than twelve"};
    const char* performers[] = {"The Band", "Singer A", "Singer B"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(records[i].title, titles[i]);
        EXPECT_STREQ(records[i].performer, performers[i]);
    }
    EXPECT_STREQ(records[1].songwriter, "W");
    std::free(records);
}

TEST_F(DiscActionsTest, DiscWithoutCdTextAndRefusals) {
    const deviceRef ref = CdDrive(testsupport::RecordedCd(1, 300, true));
    AudioCDText* records = reinterpret_cast<AudioCDText*>(this);
    uint16_t count = 5;
    EXPECT_EQ(GDT_CDTEXTInfo(ref, &records, &count), 0);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(GDT_CDTEXTInfo(kNoDeviceRef, &records, &count), engine_error::kBadArgument);
    EXPECT_EQ(GDT_CDTEXTInfo(kImageFileDeviceRef, &records, &count), engine_error::kBadArgument);
    EXPECT_EQ(GDT_CDTEXTInfo(ref, nullptr, &count), engine_error::kBadArgument);
}

TEST_F(DiscActionsTest, VerifyReadsSendReadCdOrRead12) {
    const deviceRef cd = CdDrive(Pressed(std::string(64 * 2048, 'c'), false));
    std::vector<uint8_t> buffer(20 * 2048);
    ASSERT_EQ(GDT_Get2048DataBlocks(cd, buffer.data(), 0, 20, false), 0);
    auto log = Log();
    ASSERT_FALSE(log.empty());
    const std::vector<uint8_t> readCd = {0xBE, 0, 0, 0, 0, 0, 0, 0, 0x14, 0x10, 0, 0};
    EXPECT_EQ(log.back().cdb, readCd);
    EXPECT_EQ(log.back().transferLength, 40'960u);
    EXPECT_EQ(buffer[40'959], 'c');

    const deviceRef dvd = DvdDrive(Pressed(std::string(64 * 2048, 'd'), true));
    ASSERT_EQ(GDT_Get2048DataBlocks(dvd, buffer.data(), 3, 20, true), 0);
    log = Log();
    const std::vector<uint8_t> read12 = {0xA8, 0, 0, 0, 0, 3, 0, 0, 0, 20, 0, 0};
    EXPECT_EQ(log.back().cdb, read12);
    EXPECT_EQ(buffer[0], 'd');
    EXPECT_EQ(GDT_Get2048DataBlocks(dvd, nullptr, 0, 1, true), engine_error::kBadArgument);
}

// A 64-block read on a drive that moves at most 64 KiB a command goes as two reads of 32.
TEST_F(DiscActionsTest, VerifyReadsStayWithinTheDrivesMaximumTransfer) {
    for (const bool dvd : {false, true}) {
        const deviceRef ref = dvd ? DvdDrive(Pressed(std::string(80 * 2048, 'v'), true))
                                  : CdDrive(Pressed(std::string(80 * 2048, 'v'), false));
        const uint32_t max = Recorder()->Model().maxTransferBytes;
        ASSERT_LT(max, 64u * 2048) << "the model must hold transfers below one read";
        Recorder()->ClearCommandLog();
        std::vector<uint8_t> buffer(64 * 2048);
        ASSERT_EQ(GDT_Get2048DataBlocks(ref, buffer.data(), 0, 64, dvd), 0) << dvd;
        uint64_t moved = 0;
        for (const auto& command : Log()) {
            EXPECT_LE(command.transferLength, max);
            moved += command.transferLength;
        }
        EXPECT_EQ(moved, 64u * 2048);
        EXPECT_EQ(buffer.back(), 'v');
    }
}

// Form 2 sectors hold 2324 user bytes; a buffer of count x 2048 bytes is never overrun.
TEST_F(DiscActionsTest, VerifyReadOfForm2SectorsStaysInsideTheBuffer) {
    std::string raw;
    for (uint32_t lba = 0; lba < 8; ++lba) {
        std::string sector(2352, '\x55');
        sector[0] = '\0';
        std::memset(sector.data() + 1, 0xFF, 10);
        sector[11] = '\0';
        const uint32_t a = lba + 150;
        sector[12] = static_cast<char>(((a / 4500) / 10) << 4 | (a / 4500) % 10);
        sector[13] = static_cast<char>((((a / 75) % 60) / 10) << 4 | ((a / 75) % 60) % 10);
        sector[14] = static_cast<char>(((a % 75) / 10) << 4 | (a % 75) % 10);
        sector[15] = 2;
        for (int i : {16, 20})
            std::memcpy(sector.data() + i, "\x00\x00\x20\x00", 4);  // submode: Form 2
        raw += sector;
    }
    dir.WriteFile("form2.bin", raw);
    const auto cue = dir.WriteFile(
        "form2.cue", "FILE \"form2.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    std::string error;
    auto m = MakeCueSheetMedium(cue, &error);
    ASSERT_TRUE(m) << error;
    const deviceRef ref = CdDrive(m);
    auto buffer = std::make_unique<uint8_t[]>(4 * 2048);
    const int16_t code = GDT_Get2048DataBlocks(ref, buffer.get(), 0, 4, false);
    EXPECT_TRUE(code == 0 || code == engine_error::kCommandFailedWithSense) << code;
    EXPECT_EQ(Log().back().transferLength, 4u * 2048);
}

// A drive whose CD-Text answer states more bytes than it sends.
class ShortAnswerTest : public fakes::DeviceLayerFixture {};

TEST_F(ShortAnswerTest, OverlongCdTextLengthEndsCleanly) {
    auto drive = source->Add(fakes::Identity("liar"));
    drive->SetAnswer([](const platform::drive::CommandRequest& r) {
        if (r.cdb[0] == 0x43 && (r.cdb[2] & 0x0F) == 5 && r.byteCount >= 22) {
            const std::vector<uint8_t> packs = Packs({{0x80, {"Disc", "One"}}});
            r.buffer[0] = 0xFF;
            r.buffer[1] = 0xFF;
            std::memcpy(r.buffer + 4, packs.data(), 18);
            return fakes::Good(22);
        }
        return fakes::Good(0);
    });
    StartLayer();
    AudioCDText* records = nullptr;
    uint16_t count = 0;
    ASSERT_EQ(GDT_CDTEXTInfo(RefOf("Recorder liar"), &records, &count), 0);
    // The drive tells no tracks: one record, the disc's, its title from the one pack sent and
    // nothing from the bytes the length claimed beyond it.
    ASSERT_EQ(count, 1);
    ASSERT_NE(records, nullptr);
    EXPECT_STREQ(records[0].title, "Disc");
    EXPECT_STREQ(records[0].performer, "");
    std::free(records);
}

// A stated text length of 0 or 1 leaves no room for a pack: no records at all.
TEST_F(ShortAnswerTest, CdTextLengthBelowTwoGivesNoRecords) {
    for (const uint8_t stated : {0, 1}) {
        SCOPED_TRACE(stated);
        auto drive = source->Add(fakes::Identity("short" + std::to_string(stated)));
        drive->SetAnswer([stated](const platform::drive::CommandRequest& r) {
            if (r.cdb[0] == 0x43 && (r.cdb[2] & 0x0F) == 5 && r.byteCount >= 4) {
                std::memset(r.buffer, 0, 4);
                r.buffer[1] = stated;
                return fakes::Good(4);
            }
            return fakes::Good(0);
        });
    }
    StartLayer();
    for (const char* model : {"Recorder short0", "Recorder short1"}) {
        AudioCDText* records = reinterpret_cast<AudioCDText*>(1);
        uint16_t count = 7;
        EXPECT_EQ(GDT_CDTEXTInfo(RefOf(model), &records, &count), 0) << model;
        EXPECT_EQ(count, 0) << model;
        EXPECT_EQ(records, nullptr) << model;
    }
}

// A node whose whole path fits the smallest buffer loses its prefix too.
TEST_F(ShortAnswerTest, ShortNodeLosesItsDevPrefix) {
    auto identity = fakes::Identity("sr0");
    identity.devicePath = "/dev/sr0";
    // The path is given for a drive holding a disc: a CD-R as its current profile.
    source->Add(identity)->SetAnswer([](const platform::drive::CommandRequest& r) {
        if (r.cdb[0] == 0x46 && r.byteCount >= 8) {
            std::memset(r.buffer, 0, 8);
            r.buffer[7] = 0x09;
            return fakes::Good(8);
        }
        return fakes::Good(0);
    });
    StartLayer();
    char path[12] = {};
    ASSERT_EQ(GDT_GetBSDPath(RefOf("Recorder sr0"), path, sizeof path, false), 0);
    EXPECT_STREQ(path, "sr0");
    ASSERT_EQ(GDT_GetBSDPath(RefOf("Recorder sr0"), path, sizeof path, true), 0);
    EXPECT_STREQ(path, "/dev/sr0");
}

}  // namespace
}  // namespace queriestest
