// Hybrid images made by imagetool from the Mac volume fixture tree, and the discs imagetool
// burns of it to emulated recorders, each side read back by independent readers: isoinfo,
// iso-info, isovfy and xorriso for ISO 9660 and Joliet, hfsutils for HFS, 7z, the hfsplus
// tools and the catalog for HFS+.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/AppleVolume/RoundTripFixture.h"
#include "tests/Engine/DPMs/Hybrid/HybridImage.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;
using testsupport::ReadFile;

constexpr size_t kPartitionAt = 0x4800;
constexpr char kSessionImage[] = "514 at 1000";
constexpr uint32_t kSessionStart = 1000;
// Hybrids burnt to an emulated recorder, read from the exported disc: the default format track
// at once to a CD-R, to a DVD+RW (written track by track whatever is asked), and session at
// once in Mode 2 Form 1 (2336-byte blocks) to a CD-R; HFS with ISO 9660 to a CD-R.
struct BurntDisc {
    const char* name;  // the test's name for the disc, beginning with its format
    const char* format;
    const char* kind;  // as `imagetool burn --to drive:KIND` names it
    std::vector<std::string> options;
};
const BurntDisc kBurnt[] = {
    {"514 on cd-r", "514", "cd-r", {}},
    {"514 on dvd+rw", "514", "dvd+rw", {}},
    {"514 xa sao on cd-r", "514", "cd-r", {"--xa", "--sao"}},
    {"257 on cd-r", "257", "cd-r", {}},
};
// The default format burnt as the second session of a CD-R, cut out of the exported disc, and
// imagetool's image for the start the recorder gave it.
constexpr char kAppended[] = "514 appended to cd-r";
constexpr char kAppendedImage[] = "514 image for the appended session";

// The first sector after 0 that begins a hybrid: the driver descriptor, and the ISO 9660
// primary volume descriptor 16 sectors on. 0 when there is none.
uint32_t HybridSessionAt(const std::string& disc) {
    for (size_t at = 2048; at + 17 * 2048 <= disc.size(); at += 2048) {
        if (disc.compare(at, 2, "ER") == 0 && disc.compare(at + 16 * 2048, 6,
                                                           "\x01"
                                                           "CD001") == 0)
            return uint32_t(at / 2048);
    }
    return 0;
}

// `disc` holds the blocks of `image` (the session starting at `start`), but for the dates
// each run takes from its clock, and only zeros after them.
void ExpectImageBlocks(std::string image, uint32_t start, std::string disc,
                       const std::string& what) {
    std::string problem;
    const auto dates = hybridtest::RunDateFields(image, start, &problem);
    ASSERT_TRUE(problem.empty()) << what << ": " << problem;
    size_t masked = 0;
    for (const auto& range : dates)
        masked += range.bytes;
    EXPECT_LT(masked, 1024u) << what << ": dates only";
    ASSERT_GE(disc.size(), image.size()) << what;
    EXPECT_EQ(disc.find_first_not_of('\0', image.size()), std::string::npos)
        << what << ": only zeros after the image";
    disc.resize(image.size());
    hybridtest::ZeroBytes(&image, dates);
    hybridtest::ZeroBytes(&disc, dates);
    for (size_t at = 0; at < image.size(); at += 2048)
        ASSERT_TRUE(disc.compare(at, 2048, image, at, 2048) == 0)
            << what << ": block " << at / 2048 << " differs";
}

bool Joliet(const std::string& format) {
    return format[0] == '5';
}

bool HfsPlus(const std::string& format) {
    return format == "258" || format.starts_with("514");
}

std::vector<std::string> Contents(const std::map<std::string, std::string>& files) {
    std::vector<std::string> out;
    for (const auto& f : files)
        out.push_back(f.second);
    std::sort(out.begin(), out.end());
    return out;
}

// Every fixture file under its own path, and the file with a resource fork once more.
std::map<std::string, std::string> ExpectedFiles(const std::string& forkSuffix) {
    std::map<std::string, std::string> out;
    for (const auto& f : macvolumetest::FixtureFiles())
        out[f.path] = f.content;
    out[std::string(macvolumetest::kForkFile) + forkSuffix] = macvolumetest::FixtureResourceFork();
    return out;
}

class HybridRoundTrip : public testing::TestWithParam<std::string> {
  protected:
    // The images and discs are made as the tests first ask for them (Image), from one copy of
    // the fixture tree: ctest runs every test in a process of its own.
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        fs::create_directories(dir_->Path() / "home");
        macvolumetest::WriteFixture(*dir_);
    }
    static void Make(const std::string& name) {
        if (name == kAppended || name == kAppendedImage)
            return AppendToCdR();
        for (const BurntDisc& burnt : kBurnt) {
            if (name == burnt.name)
                return BurnToRecorder(burnt);
        }
        if (name == kSessionImage)
            return MakeImage("514", kSessionStart, Path(name));
        MakeImage(name, 0, Path(name));
    }
    // `imagetool image` of the fixture tree in `format` for a session starting at `start`.
    static void MakeImage(const std::string& format, uint32_t start, const fs::path& image) {
        auto r = RunTool({isotest::ImagetoolPath().string(), "image", "--format", format, "--start",
                          std::to_string(start), "--title", "Round Trip", Source().string(),
                          image.string()});
        ASSERT_EQ(r.exitCode, 0) << format << ": " << r.errors;
        ::chmod(image.c_str(), 0444);
    }
    // `imagetool burn` of the fixture tree in `format` to `to`, exported to `exported` unless
    // that is empty.
    static void Burn(const char* format, const std::string& to,
                     const std::vector<std::string>& options, const fs::path& exported) {
        std::vector<std::string> argv = {isotest::ImagetoolPath().string(),
                                         "burn",
                                         "--format",
                                         format,
                                         "--title",
                                         "Round Trip",
                                         Source().string(),
                                         "--to",
                                         to};
        argv.insert(argv.end(), options.begin(), options.end());
        if (!exported.empty())
            argv.insert(argv.end(), {"--export", exported.string()});
        auto r = RunTool(argv);
        ASSERT_EQ(r.exitCode, 0) << format << " to " << to << ": " << r.output << r.errors;
        ASSERT_NE(r.output.find("result completed"), std::string::npos) << r.output;
    }
    static void BurnToRecorder(const BurntDisc& burnt) {
        const fs::path exported = Out(std::string("export ") + burnt.name);
        ASSERT_NO_FATAL_FAILURE(
            Burn(burnt.format, std::string("drive:") + burnt.kind, burnt.options, exported));
        fs::rename(exported / "d1" / "disc.iso", Path(burnt.name));
        ::chmod(Path(burnt.name).c_str(), 0444);
    }
    // A Joliet session left open, then the hybrid where the recorder says the next one goes.
    static void AppendToCdR() {
        const fs::path state = Out("appendable cd-r");
        ASSERT_EQ(
            RunTool({isotest::ImagetoolPath().string(), "medium", "new", "cd-r", state.string()})
                .exitCode,
            0);
        const std::string to = "state:" + state.string();
        ASSERT_NO_FATAL_FAILURE(Burn("512", to, {}, {}));
        const fs::path exported = Out("export appended");
        ASSERT_NO_FATAL_FAILURE(Burn("514", to, {}, exported));
        const std::string disc = ReadFile(exported / "d1" / "disc.iso");
        appendedStart_ = HybridSessionAt(disc);
        ASSERT_NE(appendedStart_, 0u);
        std::ofstream(Path(kAppended), std::ios::binary)
            << disc.substr(size_t(appendedStart_) * 2048);
        MakeImage("514", appendedStart_, Path(kAppendedImage));
    }
    static uint32_t SessionStartOf(const std::string& format) {
        if (format == kSessionImage)
            return kSessionStart;
        if (format != kAppended)
            return 0;
        Image(kAppended);
        return appendedStart_;
    }
    static void TearDownTestSuite() { delete dir_; }

    static fs::path Source() { return dir_->Path() / "src"; }
    static fs::path Path(const std::string& name) {
        return dir_->Path() / ("image " + name + ".iso");
    }
    // The image or disc `name`, made when no test has asked for it before.
    static fs::path Image(const std::string& name) {
        if (!fs::exists(Path(name)))
            Make(name);
        return Path(name);
    }
    // The HFS or HFS+ volume alone, as a reader that cannot follow the partition map sees it.
    static fs::path Partition(const std::string& format) {
        const fs::path p = dir_->Path() / ("partition " + format);
        if (!fs::exists(p))
            std::ofstream(p, std::ios::binary) << ReadFile(Image(format)).substr(kPartitionAt);
        return p;
    }
    static isotest::ToolResult Tool(const std::vector<std::string>& argv) {
        return RunTool(argv, {"HOME=" + (dir_->Path() / "home").string()});
    }
    static fs::path Out(const std::string& name) { return dir_->Path() / name; }
    // isoinfo -l of one tree, read as if the image began at its session's sector.
    static std::string IsoinfoList(const std::string& format, bool joliet) {
        std::vector<std::string> argv = {"isoinfo", "-l", "-i", Image(format).string()};
        if (joliet)
            argv.push_back("-J");
        if (const uint32_t start = SessionStartOf(format); start != 0)
            argv.insert(argv.end(), {"-N", std::to_string(start)});
        auto r = RunTool(argv);
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        return r.output;
    }

    static void ExpectMacSideFiles(const std::string& format) {
        if (HfsPlus(format)) {
            const fs::path out = Out("7z " + format);
            auto r = RunTool(
                {"7z", "x", "-tHFS", "-y", "-o" + out.string(), Partition(format).string()});
            ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
            EXPECT_EQ(macvolumetest::FilesBelow(out / "Round Trip"), ExpectedFiles(":rsrc"));
            const fs::path volume = Out("hfsplus " + format);
            std::ofstream(volume, std::ios::binary)
                << macvolumetest::VolumeForHfsplus(ReadFile(Image(format)));
            macvolumetest::ExpectHpcopyGivesBackFixture(volume, Tool, Out("hpcopy.out"));
            return;
        }
        ASSERT_EQ(Tool({"hmount", Image(format).string(), "1"}).exitCode, 0);
        for (const auto& [path, content] : macvolumetest::FixtureFiles()) {
            const std::string& hfs = macvolumetest::FixtureHfsPaths().at(path);
            const auto out = Out("hcopy.out");
            fs::remove(out);
            const auto r = Tool({"hcopy", "-r", hfs, out.string()});
            EXPECT_EQ(r.exitCode, 0) << hfs << ": " << r.errors;
            EXPECT_EQ(ReadFile(out), content) << hfs;
        }
        const auto out = Out("fork.bin");
        fs::remove(out);
        EXPECT_EQ(Tool({"hcopy", "-m", ":with fork", out.string()}).exitCode, 0);
        Tool({"humount"});
        macvolumetest::ExpectForkFileMacBinary(ReadFile(out));
    }
    // Every fork the ISO records name is the fork the catalog names, so the data are there
    // once.
    static void ExpectSameSectors(const std::string& format, uint32_t start) {
        const std::string image = ReadFile(Image(format));
        std::string problem;
        const auto mac = hybridtest::MacForkSectors(image, start, &problem);
        ASSERT_TRUE(problem.empty()) << problem;
        size_t forks = 1;  // the resource fork
        uint64_t dataBytes = macvolumetest::FixtureResourceFork().size();
        for (const auto& f : macvolumetest::FixtureFiles()) {
            forks += !f.content.empty();
            dataBytes += f.content.size();
        }
        EXPECT_EQ(mac.size(), forks);
        EXPECT_EQ(hybridtest::IsoinfoForkSectors(IsoinfoList(format, false)), mac);
        if (Joliet(format)) {
            EXPECT_EQ(hybridtest::IsoinfoForkSectors(IsoinfoList(format, true)), mac);
        }
        EXPECT_LT(image.size(), dataBytes + (1u << 20));
    }

    static testsupport::TempDir* dir_;
    static uint32_t appendedStart_;
};

testsupport::TempDir* HybridRoundTrip::dir_ = nullptr;
uint32_t HybridRoundTrip::appendedStart_ = 0;

TEST_P(HybridRoundTrip, IsoinfoDescribesTheIsoVolume) {
    const std::string format = GetParam();
    auto d = RunTool({"isoinfo", "-d", "-i", Image(format).string()});
    ASSERT_EQ(d.exitCode, 0) << d.errors;
    EXPECT_NE(d.output.find("System id: APPLE COMPUTER, INC., TYPE:0001"), std::string::npos);
    EXPECT_NE(d.output.find("Logical block size is: 2048"), std::string::npos);
    EXPECT_NE(d.output.find(Joliet(format) ? "Joliet with UCS level 1 found" : "NO Joliet present"),
              std::string::npos)
        << d.output;
    const std::string iso = IsoinfoList(format, false);
    for (const char* name : {"BIG.BIN;1", "EMPTY.TXT;1",
                             "Directory listing of /DOCS/NESTED/DEEPER/", "EMPTYDIR", "WITH.FOR;1"})
        EXPECT_NE(iso.find(name), std::string::npos) << name << "\n" << iso;
    if (Joliet(format)) {
        const std::string joliet = IsoinfoList(format, true);
        for (const char* name : {"A file name of exactly forty bytes...txt", "with fork",
                                 "Directory listing of /docs/nested/deeper/"})
            EXPECT_NE(joliet.find(name), std::string::npos) << name << "\n" << joliet;
    }
}

TEST_P(HybridRoundTrip, LibcdioListsTheTree) {
    auto r = RunTool({"iso-info", "--no-header", "-f", "-i", Image(GetParam()).string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.output.find("/docs/nested/deeper/leaf.txt"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("3145728 /big.bin"), std::string::npos) << r.output;
}

// Only the associated-file flags of the Apple extensions are news to isovfy.
TEST_P(HybridRoundTrip, IsovfyFlagsOnlyTheAssociatedFile) {
    const auto complaints = isotest::IsovfyComplaints(Image(GetParam()));
    for (const std::string& line : complaints)
        EXPECT_NE(line.find("Flags=(5)"), std::string::npos) << line;
    EXPECT_EQ(complaints.size(), 1u);
}

TEST_P(HybridRoundTrip, XorrisoExtractsEveryFile) {
    const std::string format = GetParam();
    const fs::path out = Out("xorriso " + format);
    auto x = RunTool({"xorriso", "-osirrox", "on", "-indev", Image(format).string(), "-extract",
                      "/", out.string()});
    ASSERT_EQ(x.exitCode, 0) << x.errors;
    const auto found = macvolumetest::FilesBelow(out);
    // xorriso gives the associated file's copy of the name a trailing "_".
    const auto expected = ExpectedFiles("_");
    if (Joliet(format)) {
        EXPECT_EQ(found, expected);
    } else {  // 8.3 names: the files are all there, under other names
        EXPECT_EQ(Contents(found), Contents(expected));
    }
    EXPECT_TRUE(fs::is_directory(out / (Joliet(format) ? "emptydir" : "EMPTYDIR")));
}

TEST_P(HybridRoundTrip, MacSideGivesBackEveryFile) {
    ExpectMacSideFiles(GetParam());
}

TEST_P(HybridRoundTrip, BothSidesNameTheSameSectors) {
    ExpectSameSectors(GetParam(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, HybridRoundTrip, testing::Values("257", "258", "513", "514"),
                         [](const auto& info) { return "Format" + info.param; });
std::string BurntTestName(const testing::TestParamInfo<std::string>& info) {
    static const char* const names[] = {"OnCdR", "OnDvdPlusRw", "XaSessionAtOnceOnCdR",
                                        "Format257OnCdR"};
    return names[info.index];
}
INSTANTIATE_TEST_SUITE_P(Burnt, HybridRoundTrip,
                         testing::Values(kBurnt[0].name, kBurnt[1].name, kBurnt[2].name,
                                         kBurnt[3].name),
                         BurntTestName);

// The burn streams the image `imagetool image` writes.
TEST_F(HybridRoundTrip, BurntDiscsBeginWithTheBlocksOfTheImage) {
    for (const BurntDisc& burnt : kBurnt)
        ExpectImageBlocks(ReadFile(Image(burnt.format)), 0, ReadFile(Image(burnt.name)),
                          burnt.name);
}

// Appended to a disc, the hybrid is laid out for the address the recorder gave it: absolute on
// the ISO side, relative to the partition map on the Mac side.
TEST_F(HybridRoundTrip, AppendedSessionIsTheImageForItsStart) {
    const uint32_t start = SessionStartOf(kAppended);
    ASSERT_GT(start, 11400u) << "after the first session, its lead-out and lead-in";
    ExpectImageBlocks(ReadFile(Image(kAppendedImage)), start, ReadFile(Image(kAppended)),
                      kAppended);
    auto x = RunTool({"isoinfo", "-J", "-N", std::to_string(start), "-i", Image(kAppended).string(),
                      "-x", "/big.bin"});
    EXPECT_TRUE(x.output == ReadFile(Source() / "big.bin"));
    ExpectSameSectors(kAppended, start);
    ExpectMacSideFiles(kAppended);
}

TEST_F(HybridRoundTrip, SessionStartIsAbsoluteOnTheIsoSideAndRelativeOnTheMacSide) {
    const std::string image = Image(kSessionImage).string();
    const uint32_t written = uint32_t(fs::file_size(image) / 2048);
    auto d = RunTool({"isoinfo", "-d", "-N", "1000", "-i", image});
    const std::regex size(R"(Volume size is: (\d+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(d.output, m, size)) << d.output;
    EXPECT_GT(std::stoul(m[1]), kSessionStart);
    EXPECT_LE(std::stoul(m[1]), kSessionStart + written);
    auto x = RunTool({"isoinfo", "-J", "-N", "1000", "-i", image, "-x", "/big.bin"});
    EXPECT_TRUE(x.output == ReadFile(Source() / "big.bin"));
    for (const auto& [sector, bytes] :
         hybridtest::IsoinfoForkSectors(IsoinfoList(kSessionImage, true)))
        EXPECT_GE(sector, kSessionStart) << bytes;
    ExpectSameSectors(kSessionImage, kSessionStart);
    ExpectMacSideFiles(kSessionImage);
}

// A fork HFS cannot hold refuses the whole image: nothing is written, nothing is burnt.
TEST(HybridImagetool, AnHfsPartThatCannotBeLaidOutWritesNoImage) {
    testsupport::TempDir dir;
    fs::create_directories(dir.Path() / "src");
    fs::resize_file(dir.WriteFile("src/sparse.bin", ""), 3ull << 30);
    const fs::path image = dir.Path() / "out.iso";
    auto r = RunTool({isotest::ImagetoolPath().string(), "image", "--format", "257",
                      (dir.Path() / "src").string(), image.string()});
    EXPECT_EQ(r.exitCode, 1);
    const std::string cause = "'" + (dir.Path() / "src/sparse.bin").string() +
                              "' holds 3,221,225,472 bytes; HFS holds files of at most "
                              "2,147,483,647 bytes.";
    EXPECT_NE(r.errors.find(cause), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("(engine code -1220)"), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(image));

    // The plan is refused before the recorder is written.
    const fs::path exported = dir.Path() / "export";
    r = RunTool({isotest::ImagetoolPath().string(), "burn", "--format", "257",
                 (dir.Path() / "src").string(), "--to", "drive:cd-r", "--export",
                 exported.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find(cause), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("the burn could not start (engine code -1220)"), std::string::npos)
        << r.errors;
    EXPECT_FALSE(fs::exists(exported));
}

}  // namespace
