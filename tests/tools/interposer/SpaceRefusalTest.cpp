// Layouts larger than the disc they are burnt to, refused before anything is written with the
// space reason and its figures: the blocks needed and the room of the blank in the recorder.
// Data layouts just past and far past a CD-R, a DVD-R and a DVD+R DL (sparse files: nothing
// is read), a cue sheet whose PREGAP passes a CD, and an own image whose track lies past it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/Errors/ErrorStrings.h"
#include "tests/Engine/DiscImage/ImageFixtures.h"
#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

constexpr uint64_t kBlock = 2048;
constexpr uint64_t kFileBytes = 3ull << 30;  // below the 4 GiB an ISO 9660 file holds

// What the emulated blanks hold, in blocks.
constexpr uint64_t kCdR = 359'849;
constexpr uint64_t kDvdR = 2'298'496;
constexpr uint64_t kDvdPlusRDl = 4'173'824;

// A folder of sparse files of `bytes` in all.
std::filesystem::path SparseFolder(const std::filesystem::path& dir, uint64_t bytes) {
    const auto folder = dir / "layout";
    std::filesystem::create_directories(folder);
    for (int i = 0; bytes != 0; ++i) {
        const uint64_t part = std::min(bytes, kFileBytes);
        const auto file = folder / ("part" + std::to_string(i));
        std::ofstream(file).put('q');
        std::filesystem::resize_file(file, part);
        bytes -= part;
    }
    return folder;
}

// The figures of the refusal: needed and room; false when the run names none.
bool Figures(const std::string& errors, uint64_t* needed, uint64_t* room) {
    std::smatch m;
    if (!std::regex_search(errors, m,
                           std::regex(R"(space needed (\d+) blocks, the disc holds (\d+))")))
        return false;
    *needed = std::stoull(m[1]);
    *room = std::stoull(m[2]);
    return true;
}

// Refused as not fitting, before a block is written: the figures, the code and its reason.
void ExpectRefusedPastDisc(const isotest::ToolResult& run, uint64_t room, uint64_t atLeast) {
    EXPECT_NE(run.exitCode, 0) << Output(run);
    EXPECT_NE(run.errors.find("engine code -1143"), std::string::npos) << Output(run);
    std::string reason, sense;
    returnErrorStrings(engine_error::kLayoutDoesNotFit, nullptr, &reason, &sense);
    EXPECT_TRUE(run.errors.ends_with("imagetool: " + reason + "\n")) << Output(run);
    uint64_t needed = 0, told = 0;
    ASSERT_TRUE(Figures(run.errors, &needed, &told)) << Output(run);
    EXPECT_EQ(told, room);
    EXPECT_GE(needed, atLeast);
    EXPECT_GT(needed, told);
    EXPECT_EQ(run.output.find("writer 1 phase"), std::string::npos) << Output(run);
}

struct DataRow {
    const char* name;
    const char* recorder;
    const char* medium;
    uint64_t room;   // blocks of the blank
    uint64_t bytes;  // of the layout's files
};
void PrintTo(const DataRow& r, std::ostream* os) {
    *os << r.name;
}

class DataPastTheBlank : public ::testing::TestWithParam<DataRow> {};

TEST_P(DataPastTheBlank, IsRefusedWithTheFigures) {
    const DataRow& row = GetParam();
    EmulatedDrives drives{{row.recorder, row.medium}};
    const auto folder = SparseFolder(drives.Dir(), row.bytes);
    for (const bool sao : {false, true}) {
        SCOPED_TRACE(sao ? "at once" : "track at once");
        std::vector<std::string> burn = {isotest::ImagetoolPath().string(), "burn", "--format",
                                         "514", folder.string(), "--to", "emulated:0"};
        if (sao)
            burn.push_back("--sao");
        ExpectRefusedPastDisc(drives.Run(burn), row.room, row.bytes / kBlock);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blanks, DataPastTheBlank,
    ::testing::Values(DataRow{"cd_r_just_past", "cd-recorder", "medium blank cd-r", kCdR,
                              kCdR * kBlock},
                      DataRow{"cd_r_far_past", "cd-recorder", "medium blank cd-r", kCdR,
                              2'800'000'000},
                      DataRow{"dvd_r_just_past", "dvd-recorder", "medium blank dvd-r", kDvdR,
                              kDvdR * kBlock},
                      DataRow{"dvd_r_far_past", "dvd-recorder", "medium blank dvd-r", kDvdR,
                              3 * kDvdR * kBlock},
                      DataRow{"dvd_plus_r_dl_just_past", "dvd-recorder",
                              "medium blank dvd+r-dl", kDvdPlusRDl, kDvdPlusRDl * kBlock},
                      DataRow{"dvd_plus_r_dl_far_past", "dvd-recorder",
                              "medium blank dvd+r-dl", kDvdPlusRDl, 3 * kDvdPlusRDl * kBlock}),
    [](const auto& info) { return std::string(info.param.name); });

// A sheet of two one-second audio tracks, with `pregap` on track `track`.
std::filesystem::path SheetWithPreGap(const std::filesystem::path& dir, int track,
                                      const std::string& pregap) {
    const auto bin = dir / "two.bin";
    std::ofstream(bin, std::ios::binary) << std::string(2 * 75 * 2352, '\x11');
    const auto cue = dir / "two.cue";
    std::ofstream out(cue);
    out << "FILE \"two.bin\" BINARY\n";
    for (int t = 1; t <= 2; ++t) {
        out << "  TRACK 0" << t << " AUDIO\n";
        if (t == track)
            out << "    PREGAP " << pregap << "\n";
        out << "    INDEX 01 00:0" << (t - 1) << ":00\n";
    }
    return cue;
}

// The largest PREGAP a sheet can write, on either track: the layout passes any CD.
TEST(CuePastTheDisc, ALongestPreGapIsRefusedWithTheFigures) {
    for (const int track : {1, 2}) {
        SCOPED_TRACE("PREGAP on track " + std::to_string(track));
        EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"}};
        const auto cue = SheetWithPreGap(drives.Dir(), track, "99:59:74");
        for (const bool sao : {false, true}) {
            SCOPED_TRACE(sao ? "at once" : "track at once");
            std::vector<std::string> burn = {isotest::ImagetoolPath().string(), "burn",
                                             "--copy", "cue:" + cue.string(), "--to",
                                             "emulated:0"};
            if (sao)
                burn.push_back("--sao");
            ExpectRefusedPastDisc(drives.Run(burn), kCdR, 99 * 4500 + 59 * 75 + 74 - 150);
        }
    }
}

// An own image whose second track starts at block 400,000: past the blank CD-R in the
// recorder, whichever way it is written.
TEST(ImagePastTheDisc, ATrackPastTheBlankIsRefusedWithTheFigures) {
    constexpr uint64_t kStartField = 720;  // in a track entry of the image's header
    constexpr uint32_t kStart = 400'000;
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"}};
    const auto cue = SheetWithPreGap(drives.Dir(), 0, "");
    const auto image = drives.Dir() / "source.qrz";
    const auto read = drives.Run({isotest::ImagetoolPath().string(), "burn", "--copy",
                                  "cue:" + cue.string(), "--to", "image:" + image.string()});
    ASSERT_EQ(read.exitCode, 0) << Output(read);
    {
        std::fstream header(image, std::ios::binary | std::ios::in | std::ios::out);
        header.seekp(static_cast<std::streamoff>(qrztest::TrackField(2, kStartField)));
        const char start[4] = {static_cast<char>(kStart & 0xFF),
                               static_cast<char>((kStart >> 8) & 0xFF),
                               static_cast<char>((kStart >> 16) & 0xFF), 0};
        header.write(start, 4);
        ASSERT_TRUE(header.good());
    }
    for (const bool sao : {false, true}) {
        SCOPED_TRACE(sao ? "at once" : "track at once");
        std::vector<std::string> burn = {isotest::ImagetoolPath().string(), "burn", "--copy",
                                         "qrz:" + image.string(), "--to", "emulated:0"};
        if (sao)
            burn.push_back("--sao");
        ExpectRefusedPastDisc(drives.Run(burn), kCdR, kStart);
    }
}

}  // namespace
}  // namespace tooltest
