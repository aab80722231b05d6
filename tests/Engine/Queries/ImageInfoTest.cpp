// Disc descriptions of image files chosen as a copy source.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "Base/EngineErrors.h"
#include "QueriesFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/DiscImage/ImageFixtures.h"

namespace queriestest {
namespace {

// Checks what is told of image files, both as a disc description and as a verdict on a copy
// source. Each test writes small images or cue sheets into a temporary directory, asks about them
// by path and compares the code, the record and, for refusals, the reason. Describe serves the
// description tests, while the copy source test calls its function directly because it needs the
// reason text too. Cue sheet track starts are also held against those of an outside tool, cd-info.
class ImageInfoTest : public ::testing::Test {
  protected:
    // The pointer starts as null, so a call that makes no record gives back an empty DiscInfoPtr.
    // Tests can therefore check the record and the code apart from each other.
    DiscInfoPtr Describe(const std::filesystem::path& path, int type, int16_t* code) {
        GDT_DiscInfo* info = nullptr;
        *code = GDT_GetCDImageInfo(path.c_str(), &info, type);
        return DiscInfoPtr(info);
    }
    testsupport::TempDir dir;
};

TEST_F(ImageInfoTest, OwnImageCountsTheGapsBetweenSessions) {
    using qrztest::TrackPlan;
    // The used size is the blocks of all tracks plus a gap for each further session. Two tracks in
    // one session give 30 + 20 = 50 with no gap; three sessions give 47 blocks of tracks, 11402
    // for the first gap and 6902 for the second, 18351 in all.
    struct Case {
        std::vector<std::vector<TrackPlan>> sessions;
        uint32_t used;
    } cases[] = {
        {{{{1, 2048, 30}, {0, 2352, 20}}}, 50},
        {{{{1, 2048, 30}}, {{5, 2336, 10}}, {{0, 2352, 7}}}, 30 + 10 + 7 + 11'402 + 6'902},
    };
    for (const Case& c : cases) {
        // The name carries the session count, so cases need different counts or one would
        // overwrite another's image. The three-session file is opened again after the loop as
        // image3.qrz.
        const auto path = dir.Path() / ("image" + std::to_string(c.sessions.size()) + ".qrz");
        qrztest::WriteImage(path, c.sessions);
        int16_t code = 1;
        const DiscInfoPtr info = Describe(path, kGdtImageQrz, &code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->usedBlocks, c.used);
        EXPECT_EQ(info->mediaType, kGdtMediaQrzImage);
        EXPECT_EQ(info->discStatus, 1);
        EXPECT_EQ(info->sessionCount, c.sessions.size());
    }
    int16_t code = 1;
    const DiscInfoPtr three = Describe(dir.Path() / "image3.qrz", kGdtImageQrz, &code);
    ASSERT_EQ(three->trackCount, 3);
    // The modes told differ from the numbers in the track plans: 1 is told as 8, 5 as 9, and 0
    // stays 0. With one track in each session, session and track numbers rise together.
    const uint16_t modes[] = {8, 9, 0};
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(three->tracks[i].sessionIdx, i + 1);
        EXPECT_EQ(three->tracks[i].trackIdx, i + 1);
        EXPECT_EQ(three->tracks[i].mode, modes[i]);
    }
    EXPECT_EQ(three->tracks[1].length, 10u);
}

TEST_F(ImageInfoTest, UnreadableOwnImagesMakeNoRecord) {
    // This file exists and can be opened, so its refusal must come from its content, while the
    // other case has no file at all.
    const auto notQrz = dir.WriteFile("plain.qrz", std::string(100'000, 'x'));
    struct Case {
        std::filesystem::path path;
        int16_t code;
    } cases[] = {
        {dir.Path() / "missing.qrz", engine_error::kImageCannotOpen},
        {notQrz, engine_error::kImageBadMagic},
    };
    for (const Case& c : cases) {
        // Zero means success, so starting from it shows that the refusal really wrote its code.
        int16_t code = 0;
        EXPECT_FALSE(Describe(c.path, kGdtImageQrz, &code)) << c.path;
        EXPECT_EQ(code, c.code) << c.path;
    }
}

// An image whose tracks cannot be what its header says is described by nothing, not by the
// header alone: the description refuses it as the copy's reader does, saying why.
TEST_F(ImageInfoTest, DamagedOwnImagesAreRefusedWithTheirReason) {
    for (const qrztest::DamagedImage& damage : qrztest::DamagedImages()) {
        SCOPED_TRACE(damage.name);
        const auto path = qrztest::WriteDamagedImage(dir.Path(), damage);
        // The capture has to exist before Describe runs, as the reason is looked for in the
        // diagnostics text and not in anything Describe returns.
        const qrztest::DiagnosticsCapture log;
        int16_t code = 0;
        EXPECT_FALSE(Describe(path, kGdtImageQrz, &code));
        EXPECT_EQ(code, engine_error::kImageBadMagic);
        EXPECT_NE(log.Text().find(damage.reason), std::string::npos) << log.Text();
    }
}

TEST_F(ImageInfoTest, PlainImageIsOneMode1TrackOfWholeBlocks) {
    int16_t code = 1;
    // One byte more than a block: the description rounds 2049 bytes up to 2 blocks. The copy
    // source check is stricter and refuses a file with a partial block.
    const DiscInfoPtr info =
        Describe(dir.WriteFile("disc.iso", std::string(2049, 'a')), kGdtImageData, &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mediaType, kGdtMediaDataImage);
    EXPECT_EQ(info->trackCount, 1);
    EXPECT_EQ(info->usedBlocks, 2u);
    EXPECT_EQ(info->tracks[0].length, 2u);
    EXPECT_EQ(info->tracks[0].mode, 8);
    EXPECT_FALSE(Describe(dir.Path() / "none.iso", kGdtImageData, &code));
    EXPECT_EQ(code, engine_error::kBadArgument);
}

TEST_F(ImageInfoTest, ArgumentsAndUnknownTypes) {
    GDT_DiscInfo* info = nullptr;
    EXPECT_EQ(GDT_GetCDImageInfo(nullptr, &info, 1), engine_error::kBadArgument);
    EXPECT_EQ(GDT_GetCDImageInfo("", &info, 1), engine_error::kBadArgument);
    EXPECT_EQ(GDT_GetCDImageInfo("x.qrz", nullptr, 1), engine_error::kBadArgument);
    // An unknown type is no error here: the code is 0 and still there is no record, so a caller
    // must test the pointer and not the code alone.
    EXPECT_EQ(GDT_GetCDImageInfo("x.qrz", &info, 3), 0);
    EXPECT_EQ(info, nullptr);
}

// A copy source is judged as it is chosen: what its reader refuses, or a description with no
// track of blocks, is refused with the reader's code and its own words; a plain image is a
// whole, non-zero number of 2048-byte blocks.
TEST_F(ImageInfoTest, CopySourcesAreRefusedWithTheReadersReason) {
    qrztest::WriteImage(dir.Path() / "good.qrz", {{{1, 2048, 30}}});
    qrztest::WriteImage(dir.Path() / "sessionless.qrz", {});
    dir.WriteFile("good.bin", std::string(2352 * 300, '\0'));
    dir.WriteFile("good.cue",
                  "FILE \"good.bin\" BINARY\n  TRACK 01 MODE1/2352\n"
                  "    INDEX 01 00:00:00\n");
    // The data file is present, so the missing TRACK line is the only reason to refuse this sheet.
    // For lone.cue it is the other way round: lone.bin is never written, and the refusal must name
    // it.
    dir.WriteFile("trackless.bin", std::string(2352, '\0'));
    dir.WriteFile("trackless.cue", "FILE \"trackless.bin\" BINARY\n");
    dir.WriteFile("lone.cue", "FILE \"lone.bin\" BINARY\n");
    const struct {
        std::string file;
        int type;
        int16_t code;
        const char* reason;  // null: accepted
    } cases[] = {
        {"good.qrz", kGdtImageQrz, 0, nullptr},
        {"sessionless.qrz", kGdtImageQrz, engine_error::kImageBadMagic, "holds no track to copy"},
        {"missing.qrz", kGdtImageQrz, engine_error::kImageCannotOpen, "missing.qrz"},
        {"good.cue", kGdtImageCue, 0, nullptr},
        {"trackless.cue", kGdtImageCue, engine_error::kCueSheetInvalid, "holds no track"},
        {"lone.cue", kGdtImageCue, engine_error::kCueDataFileMissing, "\"lone.bin\""},
        {"blocks.iso", kGdtImageData, 0, nullptr},
        {"empty.iso", kGdtImageData, engine_error::kImageIoFailed, "empty.iso is empty"},
        {"short.iso", kGdtImageData, engine_error::kImageIoFailed, "not a whole number"},
        {"none.iso", kGdtImageData, engine_error::kImageCannotOpen, "no readable file"},
    };
    // The table above holds only names, so these files need to exist by the time the loop runs,
    // not before the table is built.
    dir.WriteFile("blocks.iso", std::string(2 * 2048, 'b'));
    dir.WriteFile("empty.iso", "");
    dir.WriteFile("short.iso", std::string(2047, 's'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        GDT_DiscInfo* info = nullptr;
        // The preset text shows that an accepted image clears the reason to an empty string
        // instead of leaving the buffer alone.
        char reason[256] = "unchanged";
        const int16_t code = GDT_CheckCopySourceImage((dir.Path() / c.file).c_str(), c.type, &info,
                                                      reason, sizeof reason);
        const DiscInfoPtr owned(info);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(owned != nullptr, c.reason == nullptr);
        if (c.reason != nullptr)
            EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
        else
            EXPECT_STREQ(reason, "");
    }
    // A reason longer than its room is cut, still terminated.
    char small[8];
    GDT_DiscInfo* info = nullptr;
    EXPECT_EQ(GDT_CheckCopySourceImage((dir.Path() / "empty.iso").c_str(), kGdtImageData, &info,
                                       small, sizeof small),
              engine_error::kImageIoFailed);
    EXPECT_EQ(std::string(small).size(), 7u);
    EXPECT_EQ(GDT_CheckCopySourceImage(nullptr, kGdtImageData, &info, small, sizeof small),
              engine_error::kBadArgument);
}

// Track starts as cd-info reads them from the same sheet.
std::vector<uint32_t> CdInfoTrackStarts(const std::filesystem::path& cue) {
    const auto out = isotest::RunTool({"cd-info", "--no-device-info", "--no-cddb", "--no-analyze",
                                       "--cue-file", cue.string()})
                         .output;
    std::vector<uint32_t> starts;
    // The captured number is the block address printed after the minute, second and frame time.
    // Asking for data, XA or audio behind it keeps out other lines of the listing, such as the
    // lead-out's.
    const std::regex line(R"(^\s+\d+: \d\d:\d\d:\d\d\s+(\d+) (data|XA|audio))");
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line))
            starts.push_back(static_cast<uint32_t>(std::stoul(m[1])));
    }
    return starts;
}

TEST_F(ImageInfoTest, CueSheetWithMode2TrackAgreesWithCdInfo) {
    // Cue sheet times count 75 sectors a second: 00:12:00 is sector 900 and 00:20:00 is sector
    // 1500, so 2000 sectors leave 500 for the audio track.
    dir.WriteFile("mixed.bin", std::string(2352 * 2000, '\0'));
    const auto cue = dir.WriteFile("mixed.cue",
                                   "FILE \"mixed.bin\" BINARY\n"
                                   "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                   "  TRACK 02 MODE2/2352\n    INDEX 00 00:10:00\n"
                                   "    INDEX 01 00:12:00\n"
                                   "  TRACK 03 AUDIO\n    INDEX 01 00:20:00\n");
    int16_t code = 1;
    const DiscInfoPtr info = Describe(cue, kGdtImageCue, &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->discType, 0x20);
    EXPECT_EQ(info->reserved, 1);
    EXPECT_EQ(info->mediaType, kGdtMediaCueImage);
    EXPECT_EQ(info->audioTrackCount, 1);
    ASSERT_EQ(info->trackCount, 3);
    EXPECT_EQ(info->tracks[0].mode, 8);
    EXPECT_EQ(info->tracks[1].mode, 13);
    EXPECT_EQ(info->tracks[2].mode, 0);
    const std::vector<uint32_t> peer = CdInfoTrackStarts(cue);
    // Stops the test before peer is indexed if the tool printed nothing that the pattern matches.
    ASSERT_EQ(peer.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(info->tracks[i].startLBA, peer[i]) << "track " << i + 1;
}

}  // namespace
}  // namespace queriestest
