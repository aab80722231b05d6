// A data track shorter than four seconds burned by the engine to the emulated CD-R: as wodim and
// cdrskin do, it is written as 300 blocks, zeros after its data, and the disc reads back whole
// with peers' readers and with the engine's own previous-session reader.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/tools/interposer/ToolRun.h"

namespace short_track_test {
namespace {

using tooltest::EmulatedDrives;
using tooltest::kDrive;
using tooltest::Output;

// Goes through drives.Run so that the tool sees the emulated drives. The tool's path is put in
// front, so callers pass only its arguments.
isotest::ToolResult Imagetool(const EmulatedDrives& drives, std::vector<std::string> args) {
    args.insert(args.begin(), isotest::ImagetoolPath().string());
    return drives.Run(args);
}

// The size of the first track in blocks as cdrskin tells it; 0 without the track.
uint32_t FirstTrackSize(const EmulatedDrives& drives) {
    const auto info = drives.Run({"cdrskin", "dev=" + kDrive, "-minfo"});
    std::smatch m;
    const std::string text = info.output;
    // Matches the row of track 1 in session 1, a data track starting at 0, skips the next number
    // and captures the one after: "1 1 Data 0 299 300" gives 300.
    if (!std::regex_search(text, m, std::regex(R"(\n\s+1\s+1\s+Data\s+0\s+\d+\s+(\d+))")))
        return 0;
    return static_cast<uint32_t>(std::stoul(m[1]));
}

// Also true for an empty string, so a caller has to know that there are bytes to look at.
bool AllZeros(const std::string& bytes) {
    return bytes.find_first_not_of('\0') == std::string::npos;
}

// `copy` burns a ready image in place of a folder laid out by the tool; `sao` adds --sao. The four
// combinations all run below.
struct BurnCase {
    const char* name;
    bool sao;
    bool copy;
};
void PrintTo(const BurnCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortTrack : public ::testing::TestWithParam<BurnCase> {
  protected:
    ShortTrack() {
        std::filesystem::create_directories(tree);
        std::ofstream(tree / "note.txt") << note;
        std::string image;
        // Thirty blocks make 61440 bytes. Each block is filled with one letter, A to Z and then A
        // to D, so neighbouring blocks differ and a shifted or swapped one shows. No byte is zero,
        // which keeps the data distinct from the padding.
        for (int block = 0; block < 30; ++block)
            image += std::string(2048, static_cast<char>('A' + block % 26));
        imageBytes = image;
        std::ofstream(drives.Dir() / "thirty.iso", std::ios::binary) << image;
    }

    // Has to stay declared before `tree`, whose initializer calls drives.Dir(); members are
    // initialized in the order of their declaration.
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"}};
    std::filesystem::path tree = drives.Dir() / "tiny";
    std::string note = "a note of a few bytes\n";
    std::string imageBytes;
};

// Burns one short track, then checks it from two sides: its length as cdrskin reports it from the
// drive, and its contents in the exported image.
TEST_P(ShortTrack, IsWrittenAsThreeHundredBlocksWithItsDataIntact) {
    const BurnCase& c = GetParam();
    std::vector<std::string> args = {"burn"};
    if (c.copy)
        args.insert(args.end(), {"--copy", "iso:" + (drives.Dir() / "thirty.iso").string()});
    else
        args.insert(args.end(), {"--format", "512", tree.string()});
    if (c.sao)
        args.push_back("--sao");
    args.insert(args.end(), {"--to", "emulated:0"});
    const auto burn = Imagetool(drives, args);
    ASSERT_EQ(burn.exitCode, 0) << Output(burn);
    // Session at once, the track's two run-out blocks follow its 300 blocks, as ever.
    EXPECT_EQ(FirstTrackSize(drives), c.sao ? 302u : 300u);

    const auto exported = drives.Export(0);
    ASSERT_FALSE(exported.empty());
    const std::string disc = testsupport::ReadFile(exported / "disc.iso");
    // 300 blocks are 614400 bytes. This has to stop the test on failure, since substr throws when
    // it starts beyond the end, and it also makes sure there is padding to check.
    ASSERT_GE(disc.size(), 300u * 2048);
    if (c.copy) {
        // The first 61440 bytes are the image and everything after them must be zero. The letters
        // form no file system, so the copy cases return before isoinfo is asked.
        EXPECT_EQ(disc.substr(0, imageBytes.size()), imageBytes);
        EXPECT_TRUE(AllZeros(disc.substr(imageBytes.size())));
        return;
    }
    const auto iso = (exported / "disc.iso").string();
    const auto volume = tooltest::NumberAfter(isotest::RunTool({"isoinfo", "-d", "-i", iso}).output,
                                              "Volume size is:");
    ASSERT_TRUE(volume);
    // isoinfo counts in 2048-byte blocks. A volume size of 300 would mean that the padding had
    // been added to the file system and not only to the track.
    EXPECT_LT(*volume, 100u) << "the file system keeps its own size";
    // The padding is checked from where the volume itself says it ends, so the test does not
    // depend on the exact size of the layout.
    EXPECT_TRUE(AllZeros(disc.substr(size_t{*volume} * 2048)));
    EXPECT_EQ(isotest::RunTool({"isoinfo", "-J", "-i", iso, "-x", "/note.txt"}).output, note);
    // Reads from the emulated drive, not from the exported file, so it also covers how the burnt
    // disc presents its session and track.
    const auto listed =
        drives.Run({"xorriso", "-indev", "mmc:" + kDrive, "-toc", "-find", "/", "-type", "f"});
    EXPECT_NE(listed.output.find("'/note.txt'"), std::string::npos) << Output(listed);
}

INSTANTIATE_TEST_SUITE_P(Burns, ShortTrack,
                         ::testing::Values(BurnCase{"layout_tao", false, false},
                                           BurnCase{"layout_sao", true, false},
                                           BurnCase{"copy_tao", false, true},
                                           BurnCase{"copy_sao", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A session appended behind a tiny one: the engine's previous-session reader and xorriso find
// both, with the files of each.
TEST(ShortTrackSessions, SecondSessionFollowsATinyFirstOne) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"}};
    const auto one = drives.Dir() / "one";
    const auto two = drives.Dir() / "two";
    std::filesystem::create_directories(one);
    std::filesystem::create_directories(two);
    std::ofstream(one / "first.txt") << "first\n";
    std::ofstream(two / "second.txt") << "second\n";
    const auto first =
        Imagetool(drives, {"burn", "--format", "512", one.string(), "--to", "emulated:0"});
    ASSERT_EQ(first.exitCode, 0) << Output(first);
    // Importing carries the first session's files into the new one, which is why the listing at
    // the end must show both names.
    const auto second = Imagetool(
        drives, {"burn", "--format", "512", two.string(), "--to", "emulated:0", "--import", "1"});
    ASSERT_EQ(second.exitCode, 0) << Output(second);

    const auto sessions = isotest::RunTool(
        {isotest::ImagetoolPath().string(), "sessions", "state:" + drives.StatePath(0).string()});
    EXPECT_NE(sessions.output.find("sessions 2\n"), std::string::npos) << Output(sessions);
    // The tab after 300 ends the number, so a longer one such as 3000 does not match. Neither burn
    // asks for --sao, so no run-out blocks are added to the count.
    EXPECT_NE(sessions.output.find("start 0\tblocks 300\t"), std::string::npos) << Output(sessions);
    const auto toc =
        drives.Run({"xorriso", "-indev", "mmc:" + kDrive, "-toc", "-find", "/", "-type", "f"});
    // Each text is looked for by itself, so a failure names the one that is missing.
    for (const char* line : {"2 sessions", "'/first.txt'", "'/second.txt'"})
        EXPECT_NE(toc.output.find(line), std::string::npos) << line << "\n" << Output(toc);
}

}  // namespace
}  // namespace short_track_test
