// imagetool burn end to end: what independent readers find on the exported media and in the
// image files a burn writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Base/DiskRoom.h"
#include "tests/Engine/DPMs/Hybrid/HybridImage.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/SoundBytes.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;

using testsupport::ReadFile;

class BurnToolTest : public ::testing::Test {
  protected:
    BurnToolTest() {
        std::string big(700'000, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 131 + i / 4099);
        files = {{"readme.txt", "burnt by the test\n"}, {"sub/big.dat", big}, {"sub/empty", ""}};
        for (const auto& [name, bytes] : files)
            dir.WriteFile("src/" + name, bytes);
    }
    isotest::ToolResult Burn(std::vector<std::string> options,
                             const std::vector<std::string>& env = {}) {
        std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "burn", "--format",
                                         "512", (dir.Path() / "src").string()};
        argv.insert(argv.end(), options.begin(), options.end());
        return RunTool(argv, env);
    }
    // Every source file extracted from `iso` by xorriso is equal to its source.
    void ExpectFilesEqual(const fs::path& iso, const std::string& what) {
        const fs::path out = dir.Path() / ("x-" + what);
        const auto x = RunTool(
            {"xorriso", "-osirrox", "on", "-indev", iso.string(), "-extract", "/", out.string()});
        ASSERT_EQ(x.exitCode, 0) << x.errors;
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(ReadFile(out / name), bytes) << what << " " << name;
    }
    fs::path Out(const std::string& name) const { return dir.Path() / name; }

    testsupport::TempDir dir;
    std::vector<std::pair<std::string, std::string>> files;
};

TEST_F(BurnToolTest, TrackAtOnceCdRExportIsReadable) {
    const auto r = Burn({"--to", "drive:CD-R", "--export", Out("cd").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("writer 1 phase 7"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("result completed"), std::string::npos);
    const fs::path iso = Out("cd") / "d1" / "disc.iso";
    const auto listing = RunTool({"isoinfo", "-l", "-i", iso.string()});
    ASSERT_EQ(listing.exitCode, 0);
    EXPECT_NE(listing.output.find("BIG.DAT;1"), std::string::npos) << listing.output;
    ExpectFilesEqual(iso, "cd");
}

TEST_F(BurnToolTest, SessionAtOnceXaCdIsReadable) {
    const auto r = Burn({"--xa", "--sao", "--to", "drive:cd-r", "--export", Out("xa").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
    const fs::path disc = Out("xa") / "d1";
    const auto info =
        RunTool({"cd-info", "--no-device-info", "--cue-file", (disc / "disc.cue").string()});
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    EXPECT_NE(info.output.find("Disc mode is listed as: CD DATA (Mode 2)"), std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find("  1: 00:02:00  000000 XA"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("XA sectors"), std::string::npos) << info.output;
    const auto listing = RunTool({"iso-info", "-l", "-i", (disc / "disc.iso").string()});
    ASSERT_EQ(listing.exitCode, 0) << listing.errors;
    for (const char* name : {"readme.txt", "big.dat", "empty"})
        EXPECT_NE(listing.output.find(name), std::string::npos) << name << listing.output;
    ExpectFilesEqual(disc / "disc.iso", "xa");
}

TEST_F(BurnToolTest, IsoDestinationEqualsTheImageCommand) {
    ASSERT_EQ(Burn({"--to", "iso:" + Out("burnt.iso").string()}).exitCode, 0);
    const auto made = RunTool({isotest::ImagetoolPath().string(), "image", "--format", "512",
                               (dir.Path() / "src").string(), Out("made.iso").string()});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    std::string burnt = ReadFile(Out("burnt.iso")), image = ReadFile(Out("made.iso"));
    ASSERT_EQ(burnt.size(), image.size());
    // Each run's clock dates the volumes and the folders, maybe in another second.
    for (std::string* run : {&burnt, &image}) {
        std::string noMacVolume;  // an ISO 9660/Joliet image has none to read
        hybridtest::ZeroBytes(run, hybridtest::RunDateFields(*run, 0, &noMacVolume));
    }
    const auto differ = std::mismatch(burnt.begin(), burnt.end(), image.begin()).first;
    EXPECT_EQ(differ - burnt.begin(), std::ptrdiff_t(burnt.size()))
        << "the first byte that differs";
    ExpectFilesEqual(Out("burnt.iso"), "iso");
    ASSERT_EQ(Burn({"--to", "image:" + Out("burnt.qrz").string()}).exitCode, 0);
    EXPECT_GT(fs::file_size(Out("burnt.qrz")), burnt.size());
}

TEST_F(BurnToolTest, SeveralRecordersWriteEqualMedia) {
    const auto r = Burn({"--to", "drive:cd-r", "--to", "drive:cd-rw", "--to", "drive:cd-r",
                         "--export", Out("multi").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
    const std::string first = ReadFile(Out("multi") / "d1" / "disc.iso");
    ASSERT_FALSE(first.empty());
    for (const char* d : {"d2", "d3"})
        EXPECT_EQ(ReadFile(Out("multi") / d / "disc.iso"), first) << d;
    ExpectFilesEqual(Out("multi") / "d3" / "disc.iso", "multi");
}

TEST_F(BurnToolTest, DvdMediaArePaddedAsTheirTracksNeed) {
    // Blocks of the layout, as the CD-R burn reports them.
    const auto cd = Burn({"--to", "drive:cd-r"});
    ASSERT_EQ(cd.exitCode, 0);
    unsigned blocks = 0;
    ASSERT_EQ(
        std::sscanf(cd.output.substr(cd.output.find("written ")).c_str(), "written %u", &blocks),
        1);
    const unsigned rounded = (blocks + 15) / 16 * 16;
    const struct {
        const char* kind;
        unsigned written, onDisc;
    } cases[] = {
        {"dvd-r", rounded, rounded},  // the last write padded to whole packets
        {"dvd-rw", blocks, rounded},  // reserved to 16 blocks, zeros after the data
        {"dvd+r", blocks, blocks},   {"dvd+r-dl", blocks, blocks}, {"dvd+rw", blocks, blocks},
    };
    for (const auto& c : cases) {
        const auto r = Burn({"--to", std::string("drive:") + c.kind, "--close-disc", "--export",
                             Out(c.kind).string()});
        ASSERT_EQ(r.exitCode, 0) << c.kind << r.output << r.errors;
        EXPECT_NE(r.output.find("written " + std::to_string(c.written)), std::string::npos)
            << c.kind << r.output;
        const fs::path iso = Out(c.kind) / "d1" / "disc.iso";
        EXPECT_GE(fs::file_size(iso), uint64_t{c.onDisc} * 2048) << c.kind;
        ExpectFilesEqual(iso, c.kind);
    }
}

TEST_F(BurnToolTest, SecondBurnToADvdPlusRwStateAppendsBehindTheFirst) {
    const std::string state = Out("plus.state").string();
    ASSERT_EQ(
        RunTool({isotest::ImagetoolPath().string(), "medium", "new", "dvd+rw", state}).exitCode, 0);
    const auto first = Burn({"--to", "state:" + state});
    ASSERT_EQ(first.exitCode, 0) << first.output << first.errors;
    dir.WriteFile("later/added.txt", "appended later\n");
    const auto second = RunTool({isotest::ImagetoolPath().string(), "burn", "--format", "512",
                                 (dir.Path() / "later").string(), "--to", "state:" + state,
                                 "--export", Out("appended").string()});
    ASSERT_EQ(second.exitCode, 0) << second.output << second.errors;
    const fs::path iso = Out("appended") / "d1" / "disc.iso";
    const std::string disc = ReadFile(iso);
    ASSERT_GT(disc.size(), 17u * 2048);
    // The new session's descriptors stand at sector 16, pointing behind the first session.
    const size_t newStart = disc.rfind(disc.substr(16 * 2048, 2048));
    EXPECT_GT(newStart, 16u * 2048);
    const auto listing = RunTool({"isoinfo", "-l", "-J", "-i", iso.string()});
    ASSERT_EQ(listing.exitCode, 0) << listing.errors;
    EXPECT_NE(listing.output.find("added.txt"), std::string::npos) << listing.output;
    const fs::path out = dir.Path() / "x-appended";
    const auto x = RunTool(
        {"xorriso", "-osirrox", "on", "-indev", iso.string(), "-extract", "/", out.string()});
    ASSERT_EQ(x.exitCode, 0) << x.errors;
    EXPECT_EQ(ReadFile(out / "added.txt"), "appended later\n");
}

// The block a listed session starts at, from the plan the burn prints.
unsigned PlannedStart(const std::string& output) {
    unsigned start = 0;
    const size_t at = output.find("session 1 format ");
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at, "session 1 format %*u start %u", &start) != 1)
        ADD_FAILURE() << output;
    return start;
}

TEST_F(BurnToolTest, SecondSessionOnWriteOnceDvdsOrARefusalUpFront) {
    dir.WriteFile("later/added.txt", "appended later\n");
    const struct {
        const char* kind;
        bool closeFirst;
        bool appends;  // else refused: closed, or a sequential DVD-RW written at once
    } cases[] = {
        {"dvd-r", false, true},    {"dvd-r", true, false},    {"dvd-rw", false, false},
        {"dvd-rw", true, false},   {"dvd+r", false, true},    {"dvd+r", true, false},
        {"dvd+r-dl", false, true}, {"dvd+r-dl", true, false}, {"cd-r", true, false},
    };
    const std::string tool = isotest::ImagetoolPath().string();
    for (const auto& c : cases) {
        const std::string what = std::string(c.kind) + (c.closeFirst ? " closed" : " open");
        const std::string state = Out(what + ".state").string();
        ASSERT_EQ(RunTool({tool, "medium", "new", c.kind, state}).exitCode, 0) << what;
        std::vector<std::string> first = {"--to", "state:" + state};
        if (c.closeFirst)
            first.push_back("--close-disc");
        const auto r1 = Burn(first);
        ASSERT_EQ(r1.exitCode, 0) << what << r1.output << r1.errors;
        const std::string before = ReadFile(state);
        const fs::path out = Out(what);
        const auto r2 = RunTool({tool, "burn", "--format", "512", (dir.Path() / "later").string(),
                                 "--plan", "--to", "state:" + state, "--export", out.string()});
        if (!c.appends) {
            EXPECT_EQ(r2.exitCode, 1) << what;
            EXPECT_NE(r2.errors.find("engine code -1123"), std::string::npos) << what << r2.errors;
            EXPECT_EQ(ReadFile(state), before) << what << ": nothing written";
            continue;
        }
        ASSERT_EQ(r2.exitCode, 0) << what << r2.output << r2.errors;
        const unsigned start = PlannedStart(r2.output);
        EXPECT_GT(start, 0u) << what;
        EXPECT_EQ(start % 16, 0u) << what << ": whole ECC blocks";
        const std::string iso = (out / "d1" / "disc.iso").string();
        const auto s1 = RunTool({"isoinfo", "-l", "-J", "-i", iso});
        EXPECT_NE(s1.output.find("readme.txt"), std::string::npos) << what << s1.output;
        const auto s2 = RunTool({"isoinfo", "-l", "-J", "-i", iso, "-T", std::to_string(start)});
        EXPECT_NE(s2.output.find("added.txt"), std::string::npos) << what << s2.output;
        const auto x = RunTool(
            {"xorriso", "-load", "sbsector", std::to_string(start), "-indev", iso, "-find"});
        EXPECT_NE(x.output.find("./added.txt"), std::string::npos) << what << x.output;
    }
}

// A burn larger than the blank CD-R's room is refused before anything is written, naming
// what it needs and what the disc has.
TEST_F(BurnToolTest, BurnLargerThanTheDiscIsRefusedBeforeWriting) {
    const std::string tool = isotest::ImagetoolPath().string();
    const std::string state = Out("small.state").string();
    ASSERT_EQ(RunTool({tool, "medium", "new", "cd-r", state}).exitCode, 0);
    // A CD-R of 300 blocks: its capacity, and its ATIP's last lead-out at 00:06:00.
    std::string text = ReadFile(state);
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"capacity 359849\n", "capacity 300\n"},
          {"atip 97 26 66 79 59 74 ", "atip 97 26 66 0 6 0 "}}) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << text;
        text.replace(at, from.size(), to);
    }
    dir.WriteFile("small.state", text);
    const auto r = Burn({"--to", "state:" + state});
    EXPECT_EQ(r.exitCode, 1) << r.output << r.errors;
    EXPECT_NE(r.errors.find("engine code -1143"), std::string::npos) << r.errors;
    EXPECT_TRUE(
        std::regex_search(r.errors, std::regex("needed [0-9]{3} blocks, the disc holds 300")))
        << r.errors;
    EXPECT_EQ(ReadFile(state), text) << "nothing written";
    ASSERT_EQ(RunTool({tool, "medium", "export", state, Out("small").string()}).exitCode, 0);
    EXPECT_TRUE(fs::is_empty(Out("small"))) << "a blank disc exports nothing";
}

TEST_F(BurnToolTest, BadDestinationsAreRefused) {
    for (std::vector<std::string> to :
         {std::vector<std::string>{"--to", "drive:floppy"}, {"--to", "nowhere"}, {}}) {
        EXPECT_EQ(Burn(to).exitCode, 2) << (to.empty() ? "none" : to.back());
    }
}

// The disk filling under an image file: the burn fails, its result line says the disk filled
// and where, and the name keeps what stood there, which no copy then takes for an image.
TEST_F(BurnToolTest, ADiskThatFillsUnderAnImageFailsTheBurnAndLeavesNoImage) {
    const fs::path folder = Out("small disk");
    fs::create_directories(folder);
    for (const char* kind : {"image:", "iso:"}) {
        SCOPED_TRACE(kind);
        const fs::path image = folder / "disc.img";
        dir.WriteFile("small disk/disc.img", "earlier");
        const auto r =
            Burn({"--to", kind + image.string()},
                 {std::string(platform::kTestDiskRoomVariable) + "=400000:" + folder.string()});
        EXPECT_EQ(r.exitCode, 1);
        const std::string result = "result failed: writing " + image.string() +
                                   " failed: No space left on device (the disk holding " +
                                   folder.string() + " is full)\n";
        EXPECT_TRUE(r.output.ends_with(result)) << r.output;
        EXPECT_NE(r.output.find("writer 1 error -1377 "), std::string::npos) << r.output;
        EXPECT_EQ(ReadFile(image), "earlier");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    // An audio CD and a mixed-mode CD to an own image on the same full disk.
    dir.WriteFile("tracks/one.wav", testsupport::WavBytes(44'100 * 10));
    const std::string wav = Out("tracks/one.wav").string();
    const fs::path image = folder / "disc.img";
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed mode" : "audio CD");
        std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "burn", "--audio",
                                         wav};
        if (mixed)
            argv.insert(argv.end(), {"--format", "512", Out("src").string()});
        argv.insert(argv.end(), {"--to", "image:" + image.string()});
        const auto r = RunTool(argv, {std::string(platform::kTestDiskRoomVariable) +
                                      "=400000:" + folder.string()});
        EXPECT_EQ(r.exitCode, 1) << r.output << r.errors;
        EXPECT_NE(r.output.find("No space left on device (the disk holding " + folder.string() +
                                " is full)"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(ReadFile(image), "earlier");
    }
    const auto copy = RunTool({isotest::ImagetoolPath().string(), "burn", "--copy",
                               "qrz:" + (folder / "disc.img").string(), "--to",
                               "image:" + Out("copy.qrz").string()});
    EXPECT_NE(copy.exitCode, 0);
    EXPECT_EQ(copy.output.find("result completed"), std::string::npos) << copy.output;
}

}  // namespace
