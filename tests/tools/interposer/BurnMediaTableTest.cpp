// Every medium the emulated recorders take, burnt by imagetool as a person would: a data
// session, then a second burn importing the first session, which appends where the medium takes
// one (xorriso reads both sessions' files back through the drive, equal to their folders) and
// is refused before writing where it does not (the first session read back alone); and the same
// second burn failing at its first block, whose result says what the disc now holds: "Nothing
// was written" where it is as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

struct MediumRow {
    const char* name;
    const char* preset;
    const char* medium;  // the description file's medium line
    bool appends;        // the medium takes a second session
    // What a second burn failing at its first block leaves, as the result's disc line begins.
    const char* failedDisc;
};

constexpr const char* kNothingWritten =
    "Nothing was written: the disc is as it was before the burn.";
// A write-once DVD's reservation made the track before the write failed.
constexpr const char* kReservedTrack = "The disc is appendable after a damaged session, track 2";

constexpr MediumRow kMedia[] = {
    {"cd_r", "cd-recorder", "medium blank cd-r", true, kNothingWritten},
    {"cd_rw", "cd-recorder", "medium blank cd-rw", true, kNothingWritten},
    {"dvd_r", "dvd-recorder", "medium blank dvd-r", true, kReservedTrack},
    {"dvd_plus_r", "dvd-recorder", "medium blank dvd+r", true, kReservedTrack},
    {"dvd_plus_r_dl", "dvd-recorder", "medium blank dvd+r-dl", true, kNothingWritten},
    {"dvd_rw_sequential", "dvd-recorder", "medium blank dvd-rw", false, nullptr},
    {"dvd_rw_restricted_overwrite", "dvd-recorder", "medium formatted dvd-rw", true,
     kNothingWritten},
    {"dvd_plus_rw", "dvd-recorder", "medium blank dvd+rw", true, kNothingWritten},
    {"dvd_ram", "dvd-recorder", "medium blank dvd-ram", true, kNothingWritten},
};

void PrintTo(const MediumRow& row, std::ostream* os) {
    *os << row.name;
}

std::vector<std::string> Burn(const fs::path& folder, bool importFirst) {
    std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "burn", "--format", "512",
                                     folder.string(), "--plan"};
    if (importFirst)
        argv.insert(argv.end(), {"--import", "1"});
    argv.insert(argv.end(), {"--to", "emulated:0"});
    return argv;
}

std::string LastLine(const std::string& out, const std::string& key) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("\n" + key + " ([^\n]*)")) ? m[1].str() : "";
}

// The files xorriso extracts from the disc's last session, read through the drive.
fs::path ExtractedBy(const EmulatedDrives& drives, const std::string& name) {
    const fs::path out = drives.Dir() / name;
    const auto run = drives.Run({"xorriso", "-indev", "mmc:" + kDrive, "-osirrox", "on",
                                 "-extract", "/", out.string()});
    EXPECT_EQ(run.exitCode, 0) << Output(run);
    return out;
}

// Every exported file of the drive's medium, by name.
std::map<std::string, std::string> ExportedDisc(const EmulatedDrives& drives) {
    std::map<std::string, std::string> files;
    const fs::path exported = drives.Export(0);
    EXPECT_FALSE(exported.empty());
    if (!exported.empty())
        for (const auto& entry : fs::directory_iterator(exported))
            files[entry.path().filename().string()] = testsupport::ReadFile(entry.path());
    fs::remove_all(exported);
    return files;
}

// A DVD's blocks file is sparse, as large as the disc: copied as it is.
void CopyState(const EmulatedDrives& from, const EmulatedDrives& to) {
    for (const char* suffix : {"", ".blocks"}) {
        const fs::path source = from.StatePath(0).string() + suffix;
        if (fs::exists(source))
            EXPECT_EQ(isotest::RunTool({"cp", "--sparse=always", source.string(),
                                        to.StatePath(0).string() + suffix})
                          .exitCode,
                      0);
    }
}

class BurnMediaTable : public ::testing::TestWithParam<MediumRow> {};

TEST_P(BurnMediaTable, WrittenReadBackAppendedAndAFailureThatWroteNothingSaysSo) {
    const MediumRow& row = GetParam();
    EmulatedDrives drives{{row.preset, row.medium}};
    const fs::path one = drives.Dir() / "one";
    const fs::path two = drives.Dir() / "two";
    fs::create_directories(one);
    fs::create_directories(two);
    std::ofstream(one / "first.bin", std::ios::binary) << std::string(300'000, 'a');
    std::ofstream(two / "second.bin", std::ios::binary) << std::string(200'000, 'b');

    const auto first = drives.Run(Burn(one, false));
    ASSERT_EQ(first.exitCode, 0) << Output(first);
    EXPECT_EQ(LastLine(first.output, "result"), "completed") << Output(first);

    // The disc as the first burn left it, for the failing second burn.
    EmulatedDrives failing;
    CopyState(drives, failing);
    const auto firstDisc = ExportedDisc(drives);

    const auto second = drives.Run(Burn(two, true));
    if (!row.appends) {
        EXPECT_NE(second.exitCode, 0) << Output(second);
        EXPECT_EQ(ExportedDisc(drives), firstDisc) << "refused before writing";
        const fs::path firstBack = ExtractedBy(drives, "first-back");
        EXPECT_TRUE(SameFiles(firstBack / "first.bin", one / "first.bin"));
        return;
    }
    ASSERT_EQ(second.exitCode, 0) << Output(second);
    EXPECT_EQ(LastLine(second.output, "result"), "completed") << Output(second);
    const fs::path secondBack = ExtractedBy(drives, "second-back");
    EXPECT_TRUE(SameFiles(secondBack / "first.bin", one / "first.bin"));
    EXPECT_TRUE(SameFiles(secondBack / "second.bin", two / "second.bin"));

    // "session 1 format 0 start 176 ...": where the appended session begins.
    std::smatch start;
    ASSERT_TRUE(std::regex_search(second.output, start,
                                  std::regex(R"(\nsession 1 format \d+ start (\d+))")))
        << second.output;
    failing.Describe({{row.preset, std::string(row.medium) + "\nwrite-error " + start[1].str() +
                                       " 3/0C/00"}});
    const auto failed = failing.Run(Burn(two, true));
    EXPECT_NE(failed.exitCode, 0) << Output(failed);
    EXPECT_TRUE(LastLine(failed.output, "result").starts_with("failed")) << Output(failed);
    const std::string disc = LastLine(failed.output, "disc 1:");
    EXPECT_TRUE(disc.starts_with(row.failedDisc)) << disc << "\n" << Output(failed);
    if (row.failedDisc == kNothingWritten)
        EXPECT_EQ(ExportedDisc(failing), firstDisc) << "the disc as it was";
}

INSTANTIATE_TEST_SUITE_P(Media, BurnMediaTable, ::testing::ValuesIn(kMedia),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tooltest
