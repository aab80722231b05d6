// Cue sheets: parsing (good and refused sheets) and the discs they make, read back through
// the drive.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/CueSheet.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

using emulatortest::Answer;
using emulatortest::Be32;
using emulatortest::Send;
using emulatortest::SenseOf;

using emulatortest::B;

Answer ReadTrackInfo(drive::ScsiTransport& ch, uint8_t type, uint32_t number) {
    return Send(ch,
                {0x52, type, B(number, 24), B(number, 16), B(number, 8), B(number, 0), 0, 0, 48, 0},
                48);
}

class CueDiscTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    emulatortest::TestDrive drive{CdRecorderModel()};
    std::unique_ptr<drive::ScsiTransport>& channel = drive.channel;

    void Load(const std::string& cue) {
        std::string error;
        auto medium = MakeCueSheetMedium(dir.WriteFile("disc.cue", cue).string(), &error);
        ASSERT_TRUE(medium) << error;
        drive.Load(medium);
    }
};

// One bin file: a raw Mode 1 data track and two audio tracks, the second with a pre-gap held
// in the file (INDEX 00).
TEST_F(CueDiscTest, MixedModeBinCue) {
    std::string bin(700 * 2352, '\0');
    for (size_t i = 0; i < bin.size(); ++i)
        bin[i] = static_cast<char>(i % 251);
    dir.WriteFile("mixed.bin", bin);
    Load(
        "FILE \"mixed.bin\" BINARY\n"
        "  TRACK 01 MODE1/2352\n"
        "    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n"
        "    FLAGS DCP\n"
        "    INDEX 00 00:04:00\n"
        "    INDEX 01 00:06:00\n"
        "  TRACK 03 AUDIO\n"
        "    INDEX 01 00:08:00\n");

    auto toc = Send(*channel, {0x43, 0, 0, 0, 0, 0, 0, 0, 100, 0}, 100);
    ASSERT_TRUE(toc.Good());
    ASSERT_EQ(toc.data.size(), 4u + 4 * 8);
    EXPECT_EQ(toc.data[2], 1);
    EXPECT_EQ(toc.data[3], 3);
    const uint32_t starts[] = {0, 450, 600, 700};
    const uint8_t controls[] = {4, 2, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(toc.data[4 + 8 * i + 1], 0x10 | controls[i]) << i;
        EXPECT_EQ(toc.data[4 + 8 * i + 2], i < 3 ? i + 1 : 0xAA);
        EXPECT_EQ(Be32(toc.data, 8 + 8 * i), starts[i]);
    }

    auto raw = Send(*channel, {0xBE, 0, 0, 0, 0, 10, 0, 0, 1, 0xF8, 0, 0}, 2352);
    ASSERT_TRUE(raw.Good());
    EXPECT_EQ(std::memcmp(raw.data.data(), bin.data() + 10 * 2352, 2352), 0);
    auto user = Send(*channel, {0x28, 0, 0, 0, 0, 10, 0, 0, 1, 0}, 2048);
    ASSERT_TRUE(user.Good());
    EXPECT_EQ(std::memcmp(user.data.data(), bin.data() + 10 * 2352 + 16, 2048), 0);
    auto pcm = Send(*channel, {0xBE, 0x04, 0, 0, 0x01, 0xC2, 0, 0, 1, 0x10, 0, 0}, 2352);
    ASSERT_TRUE(pcm.Good());
    EXPECT_EQ(std::memcmp(pcm.data.data(), bin.data() + 450 * 2352, 2352), 0);
    EXPECT_EQ(Send(*channel, {0x28, 0, 0, 0, 0x01, 0xC2, 0, 0, 1, 0}, 2048).Sense(),
              SenseOf(5, 0x64, 0));

    // In track 2's pre-gap the Q sub-channel counts down to index 1.
    auto q = Send(*channel, {0xBE, 0, 0, 0, 0x01, 0x90, 0, 0, 1, 0, 2, 0}, 16);
    ASSERT_TRUE(q.Good());
    EXPECT_EQ(q.data[1], 0x02);
    EXPECT_EQ(q.data[2], 0x00);
    EXPECT_EQ(q.data[5], 0x50);  // 50 blocks to go, in BCD

    auto t1 = ReadTrackInfo(*channel, 1, 1);
    ASSERT_TRUE(t1.Good());
    EXPECT_EQ(Be32(t1.data, 24), 450u);  // up to track 2's start, pre-gap included
    EXPECT_EQ(t1.data[6] & 0x0F, 1);
    auto t2 = ReadTrackInfo(*channel, 1, 2);
    EXPECT_EQ(Be32(t2.data, 8), 450u);
    EXPECT_EQ(Be32(t2.data, 24), 150u);
    EXPECT_EQ(t2.data[5] & 0x0F, 2);
    EXPECT_EQ(ReadTrackInfo(*channel, 0, 650).data[2], 3);
    EXPECT_EQ(ReadTrackInfo(*channel, 1, 4).Sense(), SenseOf(5, 0x24, 0));  // a closed disc
    EXPECT_EQ(ReadTrackInfo(*channel, 1, 0xFF).Sense(), SenseOf(5, 0x24, 0));

    auto info = Send(*channel, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34);
    ASSERT_TRUE(info.Good());
    EXPECT_EQ(info.data[2], 0x0E);  // complete disc, complete session
    EXPECT_EQ(info.data[4], 1);
    EXPECT_EQ(info.data[6], 3);
    EXPECT_EQ(Be32(info.data, 20), 0xFFFFFFFFu);
}

// CD-Extra: an audio session from a WAV file and a data session from an ISO image.
TEST_F(CueDiscTest, TwoSessionsWithWaveAndIso) {
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + (dir.Path() / "a.wav").string() +
                           "' synth 1 sine 300 >/dev/null 2>&1")
                              .c_str()),
              0);
    std::string iso(20 * 2048, '\0');
    for (size_t i = 0; i < iso.size(); ++i)
        iso[i] = static_cast<char>(i / 2048 + 1);
    dir.WriteFile("data.iso", iso);
    Load(
        "REM SESSION 01\n"
        "FILE \"a.wav\" WAVE\n"
        "  TRACK 01 AUDIO\n"
        "    INDEX 01 00:00:00\n"
        "REM SESSION 02\n"
        "FILE data.iso BINARY\n"
        "  TRACK 02 MODE1/2048\n"
        "    INDEX 01 00:00:00\n");
    constexpr uint32_t kSecondStart = 75 + 11400;

    auto sessionInfo = Send(*channel, {0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12);
    ASSERT_TRUE(sessionInfo.Good());
    EXPECT_EQ(sessionInfo.data[3], 2);
    EXPECT_EQ(sessionInfo.data[6], 2);
    EXPECT_EQ(Be32(sessionInfo.data, 8), kSecondStart);

    auto full = Send(*channel, {0x43, 2, 2, 0, 0, 0, 0, 0x08, 0, 0}, 2048);
    ASSERT_TRUE(full.Good());
    EXPECT_EQ(full.data[2], 1);
    EXPECT_EQ(full.data[3], 2);
    std::vector<std::pair<int, int>> points;  // session, point
    for (size_t at = 4; at + 11 <= full.data.size(); at += 11)
        points.emplace_back(full.data[at], full.data[at + 3]);
    const std::vector<std::pair<int, int>> expected{{1, 0xA0}, {1, 0xA1}, {1, 0xA2},
                                                    {1, 1},    {1, 0xB0}, {2, 0xA0},
                                                    {2, 0xA1}, {2, 0xA2}, {2, 2}};
    EXPECT_EQ(points, expected);

    auto data = Send(*channel,
                     {0x28, 0, B(kSecondStart, 24), B(kSecondStart, 16), B(kSecondStart, 8),
                      B(kSecondStart, 0), 0, 0, 20, 0},
                     20 * 2048);
    ASSERT_TRUE(data.Good());
    EXPECT_EQ(std::memcmp(data.data.data(), iso.data(), iso.size()), 0);
    auto t = ReadTrackInfo(*channel, 2, 2);  // by session number
    ASSERT_TRUE(t.Good());
    EXPECT_EQ(t.data[2], 2);
    EXPECT_EQ(t.data[3], 2);
    EXPECT_EQ(Be32(t.data, 24), 20u);
}

TEST(CueSheetParser, RefusesBadSheets) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "no track"},
        {"TRACK 01 AUDIO\n", "line 1: TRACK before FILE"},
        {"FILE a.bin BINARY\nINDEX 01 00:00:00\n", "line 2: INDEX before TRACK"},
        {"FILE a.bin MP3\n", "line 1: unsupported file type"},
        {"FILE \"a.bin BINARY\n", "line 1: bad FILE"},
        {"FILE a.bin BINARY\nTRACK 02 AUDIO\n", "line 2: track numbers out of order"},
        {"FILE a.bin BINARY\nTRACK 01 CDG\n", "line 2: unsupported track type"},
        {"FILE a.wav WAVE\nTRACK 01 MODE1/2352\n", "line 2: WAVE file with data track"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "line 3: bad INDEX"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", "line 3: bad INDEX"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 02 00:00:00\n",
         "line 3: index numbers out of order"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:02:00\nINDEX 01 00:01:00\n",
         "line 4: index positions out of order"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:02:00\nTRACK 02 AUDIO\nINDEX 01 "
         "00:02:00\n",
         "line 5: index positions out of order"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nTRACK 02 AUDIO\n", "line 3: track without INDEX 01"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", "track 1 has no INDEX 01"},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n",
         "line 4: block size changes inside a file"},
        {"REM SESSION 02\n", "line 1: sessions out of order"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nFLAGS LOUD\n", "line 3: unknown flag"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nPREGAP 1:2\n", "line 3: bad gap"},
        {"FILE a.bin BINARY\nWHATEVER\n", "line 2: unknown statement"},
    };
    for (const auto& c : cases) {
        CueSheet sheet;
        std::string error;
        EXPECT_FALSE(ParseCueSheet(c.text, &sheet, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(CueSheetParser, LayoutChecksTheFiles) {
    CueSheet sheet;
    std::string error;
    ASSERT_TRUE(
        ParseCueSheet("\xEF\xBB\xBF"
                      "file \"a b.bin\" binary\n"
                      "track 01 audio\nindex 01 00:00:00\n"
                      "track 02 audio\npregap 00:02:00\nindex 01 00:01:00\npostgap 00:00:10\n",
                      &sheet, &error))
        << error;
    EXPECT_EQ(sheet.files[0].name, "a b.bin");
    CueLayout layout;
    ASSERT_TRUE(LayOutCueSheet(sheet, {2352 * 100}, &layout, &error)) << error;
    EXPECT_EQ(layout.tracks[1].start, 75u + 150u);
    EXPECT_EQ(layout.tracks[1].pregap, 150u);
    EXPECT_EQ(layout.sessions[0].leadOut, 75u + 150u + 25u + 10u);
    EXPECT_EQ(layout.tracks[0].length, 225u);
    EXPECT_FALSE(LayOutCueSheet(sheet, {2352 * 60}, &layout, &error));
    EXPECT_EQ(error, "track 1 lies past its file's end");
    EXPECT_FALSE(LayOutCueSheet(sheet, {2352 * 75}, &layout, &error));
    EXPECT_EQ(error, "track 2 holds no data");
}

// Index points after the first lie where the sheet puts them, as the Q sub-channel tells.
TEST(CueSheetParser, LaterIndexPointsAreKept) {
    CueSheet sheet;
    std::string error;
    ASSERT_TRUE(ParseCueSheet("FILE \"d.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                              "TRACK 02 AUDIO\nINDEX 00 00:01:00\nINDEX 01 00:02:00\n"
                              "INDEX 02 00:03:00\nINDEX 03 00:03:10\n",
                              &sheet, &error))
        << error;
    CueLayout layout;
    ASSERT_TRUE(LayOutCueSheet(sheet, {2352 * 300}, &layout, &error)) << error;
    EXPECT_EQ(layout.tracks[1].indexes, (std::vector<uint32_t>{225, 235}));
    EXPECT_EQ(layout.tracks[1].IndexAt(224), 1);
    EXPECT_EQ(layout.tracks[1].IndexAt(230), 2);
    EXPECT_EQ(layout.tracks[1].IndexAt(240), 3);
}

}  // namespace
}  // namespace platform::emulator
