// Images made by imagetool from a fixture tree, read back by independent readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Platform/Files/AppleDoubleBuilder.h"
#include "tests/support/Pattern.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;
using testsupport::ReadFile;

using testsupport::Pattern;

const char kUnicodeName[] =
    "\xC3\x9Cn\xC3\xAF"
    "c\xC3\xB6"
    "d\xC3\xA9 \xE6\x96\x87\xE4\xBB\xB6.txt";
const char kLongName[] = "This is a rather long file name, with commas and spaces.txt";

// One fixture tree and the images made from it, shared by every case.
class RoundTrip : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        const auto& src = Source();
        dir_->WriteFile("src/docs/readme.txt", "hello\n");
        dir_->WriteFile("src/docs/nested/deeper/leaf.txt", "leaf\n");
        dir_->WriteFile(std::string("src/docs/nested/") + kUnicodeName, "unicode\n");
        dir_->WriteFile("src/empty.txt", "");
        dir_->WriteFile("src/Report 2024 January.txt", "january\n");
        dir_->WriteFile("src/Report 2024 February.txt", "february\n");
        dir_->WriteFile(std::string("src/") + kLongName, "long\n");
        dir_->WriteFile("src/big.bin", Pattern(3u << 20));
        fs::create_directories(src / "emptydir");
        images_ = new std::map<std::string, std::string>;
        Make("plain", {"--format", "256", "--title", "FIXTURE"});
        Make("joliet", {"--format", "512", "--title", "Fixture"});
        Make("xa", {"--format", "512", "--xa"});
        Make("start1000", {"--format", "512", "--start", "1000"});
        Make("mode2", {"--format", "512", "--block", "2336"});
    }
    static void TearDownTestSuite() {
        delete images_;
        delete dir_;
    }

    static fs::path Source() { return dir_->Path() / "src"; }
    static fs::path Image(const std::string& name) { return dir_->Path() / (name + ".iso"); }
    static const std::string& Printed(const std::string& name) { return images_->at(name); }

    static void Make(const std::string& name, std::vector<std::string> options) {
        std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "image"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(Source().string());
        argv.push_back(Image(name).string());
        auto r = RunTool(argv);
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        (*images_)[name] = r.output;
    }

    static uint64_t Blocks(const std::string& name) { return std::stoull(Printed(name)); }

    // Extracts with `argv` into a fresh folder and compares it with the source tree.
    static void ExpectSameTree(std::vector<std::string> argv, const fs::path& out) {
        auto r = RunTool(argv);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        auto diff = RunTool({"diff", "-r", Source().string(), out.string()});
        EXPECT_EQ(diff.exitCode, 0) << diff.output;
    }

    static testsupport::TempDir* dir_;
    static std::map<std::string, std::string>* images_;
};

testsupport::TempDir* RoundTrip::dir_ = nullptr;
std::map<std::string, std::string>* RoundTrip::images_ = nullptr;

TEST_F(RoundTrip, ImagetoolPrintsTheBlockCountItWrote) {
    for (const char* name : {"plain", "joliet", "xa"})
        EXPECT_EQ(fs::file_size(Image(name)), Blocks(name) * 2048) << name;
    EXPECT_EQ(fs::file_size(Image("mode2")), Blocks("mode2") * 2336);
}

TEST_F(RoundTrip, IsoinfoDescribesTheVolume) {
    auto plain = RunTool({"isoinfo", "-d", "-i", Image("plain").string()});
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_NE(plain.output.find("System id: APPLE COMPUTER, INC., TYPE:0001"), std::string::npos);
    EXPECT_NE(plain.output.find("Volume id: FIXTURE"), std::string::npos);
    EXPECT_NE(plain.output.find("Logical block size is: 2048"), std::string::npos);
    EXPECT_NE(plain.output.find("Volume size is: " + std::to_string(Blocks("plain"))),
              std::string::npos);
    EXPECT_NE(plain.output.find("NO Joliet present"), std::string::npos);

    auto joliet = RunTool({"isoinfo", "-d", "-i", Image("joliet").string()});
    EXPECT_NE(joliet.output.find("Joliet with UCS level 1 found"), std::string::npos)
        << joliet.output;
    EXPECT_NE(joliet.output.find("Volume id: FIXTURE"), std::string::npos);
}

TEST_F(RoundTrip, IsoinfoListsBothTrees) {
    auto iso = RunTool({"isoinfo", "-l", "-i", Image("joliet").string()});
    ASSERT_EQ(iso.exitCode, 0) << iso.output;
    for (const char* name : {"EMPTY.TXT;1", "BIG.BIN;1", "REPOR~RY.TXT;1", "REPOR~R1.TXT;1",
                             "Directory listing of /DOCS/NESTED/DEEPER/", "EMPTYDIR"})
        EXPECT_NE(iso.output.find(name), std::string::npos) << name << "\n" << iso.output;

    auto joliet = RunTool({"isoinfo", "-J", "-l", "-i", Image("joliet").string()});
    for (const char* name : {"empty.txt", "Report 2024 January.txt", "Report 2024 February.txt",
                             kLongName, "Directory listing of /docs/nested/deeper/"})
        EXPECT_NE(joliet.output.find(name), std::string::npos) << name << "\n" << joliet.output;
}

TEST_F(RoundTrip, IsoinfoExtractsFilesByteForByte) {
    struct {
        const char* path;
        const char* source;
        bool joliet;
    } cases[] = {
        {"/big.bin", "big.bin", true},
        {"/docs/readme.txt", "docs/readme.txt", true},
        {"/BIG.BIN;1", "big.bin", false},
        {"/DOCS/NESTED/DEEPER/LEAF.TXT;1", "docs/nested/deeper/leaf.txt", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {"isoinfo", "-i", Image("joliet").string(), "-x", c.path};
        if (c.joliet)
            argv.insert(argv.begin() + 1, "-J");
        auto r = RunTool(argv);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.output == ReadFile(Source() / c.source)) << c.path;
    }
}

TEST_F(RoundTrip, XorrisoFindsAndExtractsTheTree) {
    for (const char* name : {"joliet", "xa"}) {
        auto find = RunTool({"xorriso", "-indev", Image(name).string(), "-find", "/"});
        ASSERT_EQ(find.exitCode, 0) << find.output;
        EXPECT_NE(find.output.find("'/docs/nested/deeper/leaf.txt'"), std::string::npos);
        EXPECT_NE(find.output.find(std::string("'/docs/nested/") + kUnicodeName + "'"),
                  std::string::npos)
            << find.output;
        const fs::path out = dir_->Path() / (std::string("xorriso-") + name);
        ExpectSameTree({"xorriso", "-osirrox", "on", "-indev", Image(name).string(), "-extract",
                        "/", out.string()},
                       out);
    }
}

TEST_F(RoundTrip, SevenZipExtractsTheSameTree) {
    const fs::path out = dir_->Path() / "7z";
    ExpectSameTree({"7z", "x", "-y", "-o" + out.string(), Image("joliet").string()}, out);
}

TEST_F(RoundTrip, LibcdioReadsThePlainTree) {
    auto list = RunTool({"iso-info", "--no-header", "-f", "-i", Image("plain").string()});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    // iso-info shows ISO 9660 names lower-cased and without the version.
    EXPECT_NE(list.output.find("/docs/nested/deeper/leaf.txt"), std::string::npos) << list.output;
    const fs::path out = dir_->Path() / "iso-read.bin";
    auto read = RunTool(
        {"iso-read", "-i", Image("plain").string(), "-e", "/BIG.BIN;1", "-o", out.string()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_TRUE(ReadFile(out) == ReadFile(Source() / "big.bin"));
}

TEST_F(RoundTrip, IsovfyFindsNoGoofs) {
    // isovfy takes every system-use field for Rock Ridge, so CD-XA images are not its to judge.
    for (const char* name : {"plain", "joliet"}) {
        auto r = RunTool({"isovfy", Image(name).string()});
        EXPECT_EQ(r.exitCode, 0) << name;
        EXPECT_NE(r.output.find("No errors found"), std::string::npos) << name << "\n" << r.output;
    }
}

TEST_F(RoundTrip, SessionStartIsAddedToEverySectorNumber) {
    // isoinfo -N reads the image as if it began at sector 1000 of the disc.
    const std::string image = Image("start1000").string();
    auto d = RunTool({"isoinfo", "-d", "-N", "1000", "-i", image});
    EXPECT_NE(d.output.find("Volume size is: " + std::to_string(1000 + Blocks("start1000"))),
              std::string::npos)
        << d.output;
    auto l = RunTool({"isoinfo", "-J", "-l", "-N", "1000", "-i", image});
    EXPECT_NE(l.output.find("Directory listing of /docs/nested/deeper/"), std::string::npos)
        << l.output;
    std::smatch m;
    const std::regex rootExtent(R"(\[\s+(\d+) 02\]\s+\. \n)");
    ASSERT_TRUE(std::regex_search(l.output, m, rootExtent)) << l.output;
    EXPECT_GT(std::stoul(m[1]), 1000u);
    auto x = RunTool({"isoinfo", "-J", "-N", "1000", "-i", image, "-x", "/big.bin"});
    EXPECT_TRUE(x.output == ReadFile(Source() / "big.bin"));
}

TEST_F(RoundTrip, Mode2BlocksWrapEverySector) {
    const std::string plain = ReadFile(Image("joliet"));
    const std::string wrapped = ReadFile(Image("mode2"));
    ASSERT_EQ(wrapped.size() / 2336, plain.size() / 2048);
    // Dates differ between the two images, so file data are compared from the first file on.
    auto l = RunTool({"isoinfo", "-l", "-i", Image("joliet").string()});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(l.output, m, std::regex(R"(\[\s+(\d+) 00\]\s+BIG.BIN;1)")));
    const size_t firstData = std::stoul(m[1]);
    const std::string head(8, '\0'), tail(280, '\0');
    for (size_t b = 0; b < plain.size() / 2048; ++b) {
        const char* block = wrapped.data() + b * 2336;
        ASSERT_EQ(std::string(block, 8), head) << b;
        if (b < 16 || b >= firstData) {
            ASSERT_EQ(std::string(block + 8, 2048), plain.substr(b * 2048, 2048)) << b;
        }
        ASSERT_EQ(std::string(block + 2056, 280), tail) << b;
    }
}

TEST_F(RoundTrip, AppleExtensionsListResourceForksAsAssociatedFiles) {
    dir_->WriteFile("apple/withrsrc.txt", "data\n");
    dir_->WriteFile(
        "apple/._withrsrc.txt",
        testsupport::MakeAppleDouble(std::string(300, 'R'), 0x54455854, 0x74747874, 0x4000));
    dir_->WriteFile("apple/plain.txt", "plain\n");
    const fs::path image = dir_->Path() / "apple.iso";
    auto made = RunTool({isotest::ImagetoolPath().string(), "image", "--format", "512", "--apple",
                         (dir_->Path() / "apple").string(), image.string()});
    ASSERT_EQ(made.exitCode, 0) << made.errors;

    // The associated record (flags 5: associated, hidden) comes first, then the data record.
    auto l = RunTool({"isoinfo", "-l", "-i", image.string()});
    const std::regex twice(
        R"(300 [^\n]*\[\s+\d+ 05\]\s+WITHRSRC.TXT;1 \n[^\n]* 5 [^\n]*\[\s+\d+ 00\]\s+WITHRSRC.TXT;1)");
    EXPECT_TRUE(std::regex_search(l.output, twice)) << l.output;

    // isovfy flags nothing but the associated-file flags it does not expect.
    const auto complaints = isotest::IsovfyComplaints(image);
    for (const std::string& line : complaints)
        EXPECT_NE(line.find("Flags=(5)"), std::string::npos) << line;
    EXPECT_EQ(complaints.size(), 1u);

    // xorriso lists the name twice; the data record's copy is the file itself.
    const fs::path out = dir_->Path() / "xorriso-apple";
    auto x = RunTool(
        {"xorriso", "-osirrox", "on", "-indev", image.string(), "-extract", "/", out.string()});
    ASSERT_EQ(x.exitCode, 0) << x.errors;
    EXPECT_EQ(ReadFile(out / "withrsrc.txt"), "data\n");
    EXPECT_EQ(ReadFile(out / "plain.txt"), "plain\n");
}

}  // namespace

namespace {

// One path-table record as isoinfo -p prints it, with the directory path it names.
struct PathRecord {
    uint32_t parent;
    uint32_t extent;
    std::string name;
    std::string path;  // "/A/B/", from the parent chain
};

std::vector<PathRecord> PathTableOf(const std::string& isoinfoP) {
    std::vector<PathRecord> table;
    const std::regex line(R"(\n\s*\d+:\s+(\d+) ([0-9a-f]+) ([^\n]*?) ?(?=\n))");
    for (auto it = std::sregex_iterator(isoinfoP.begin(), isoinfoP.end(), line);
         it != std::sregex_iterator(); ++it) {
        PathRecord r{static_cast<uint32_t>(std::stoul((*it)[1])),
                     static_cast<uint32_t>(std::stoul((*it)[2], nullptr, 16)), (*it)[3], "/"};
        if (!table.empty() && r.parent >= 1 && r.parent <= table.size())
            r.path = table[r.parent - 1].path + r.name + "/";
        table.push_back(r);
    }
    return table;
}

// Directory path -> extent of its "." record, from isoinfo -l.
std::map<std::string, uint32_t> DirectoryExtents(const std::string& isoinfoL) {
    std::map<std::string, uint32_t> extents;
    const std::regex dot(R"(Directory listing of ([^\n]*)\n[^\n]*\[\s*(\d+) 02\]\s+\. )");
    for (auto it = std::sregex_iterator(isoinfoL.begin(), isoinfoL.end(), dot);
         it != std::sregex_iterator(); ++it)
        extents[(*it)[1]] = static_cast<uint32_t>(std::stoul((*it)[2]));
    return extents;
}

// Path tables of several sectors and directories of several sectors, in both trees.
TEST(RoundTripLarge, ManyFoldersAndLargeDirectoriesSpanSeveralSectors) {
    testsupport::TempDir dir;
    for (int i = 0; i < 200; ++i)
        dir.WriteFile("src/big/file number " + std::to_string(i) + " with a long name.txt",
                      std::to_string(i) + "\n");
    for (int i = 0; i < 250; ++i)
        dir.WriteFile("src/many/folder_" + std::to_string(i) + "/Sub " + std::to_string(i) + "/x",
                      "x\n");
    const fs::path src = dir.Path() / "src";
    const fs::path image = dir.Path() / "large.iso";
    auto made = RunTool({isotest::ImagetoolPath().string(), "image", "--format", "512", "--xa",
                         src.string(), image.string()});
    ASSERT_EQ(made.exitCode, 0) << made.errors;

    for (const bool joliet : {false, true}) {
        std::vector<std::string> p = {"isoinfo", "-p", "-i", image.string()};
        std::vector<std::string> l = {"isoinfo", "-l", "-i", image.string()};
        if (joliet) {
            p.insert(p.begin() + 1, "-J");
            l.insert(l.begin() + 1, "-J");
        }
        const auto table = PathTableOf(RunTool(p).output);
        const auto extents = DirectoryExtents(RunTool(l).output);
        ASSERT_EQ(table.size(), 2u + 2 * 250 + 1) << joliet;
        ASSERT_EQ(extents.size(), table.size()) << joliet;
        for (size_t i = 0; i < table.size(); ++i) {
            const PathRecord& r = table[i];
            ASSERT_TRUE(extents.count(r.path)) << r.path;
            EXPECT_EQ(r.extent, extents.at(r.path)) << r.path;
            if (i == 0)
                continue;
            // By level, then parent number, then (ISO 9660) identifier.
            EXPECT_LT(r.parent, i + 1) << r.path;
            EXPECT_LE(table[i - 1].parent, r.parent) << r.path;
            if (!joliet && i > 1 && table[i - 1].parent == r.parent) {
                EXPECT_LT(table[i - 1].name, r.name) << r.path;
            }
        }
    }
    auto d = RunTool({"isoinfo", "-d", "-debug", "-i", image.string()});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(d.output, m, std::regex(R"(Path table size is:\s+(\d+))")));
    EXPECT_GT(std::stoul(m[1]), 2048u);

    const fs::path out = dir.Path() / "out";
    auto x = RunTool(
        {"xorriso", "-osirrox", "on", "-indev", image.string(), "-extract", "/", out.string()});
    ASSERT_EQ(x.exitCode, 0) << x.errors;
    auto diff = RunTool({"diff", "-r", src.string(), out.string()});
    EXPECT_EQ(diff.exitCode, 0) << diff.output;
    // The plain tree lists every file of the big folder, past its first sector.
    auto files = RunTool({"isoinfo", "-f", "-i", image.string()});
    const std::regex bigFile(R"(\n/BIG/[^\n]*;1)");
    EXPECT_EQ(std::distance(std::sregex_iterator(files.output.begin(), files.output.end(), bigFile),
                            std::sregex_iterator()),
              200)
        << files.output.substr(0, 500);
}

TEST(Imagetool, FailuresPrintTheEngineCodeAndExitNonZero) {
    testsupport::TempDir dir;
    dir.WriteFile("src/a.txt", "a");
    const std::string src = (dir.Path() / "src").string();
    const std::string out = (dir.Path() / "out.iso").string();
    struct {
        std::vector<std::string> args;
        int exitCode;
        const char* code;
    } cases[] = {
        {{"--format", "1024", src, out}, 1, "-1001"},
        {{"--format", "256", (dir.Path() / "missing").string(), out}, 1, "-1322"},
        {{"--format", "256", src, (dir.Path() / "no/such/dir/out.iso").string()}, 1, "-1371"},
        {{"--format", "256", "--block", "2352", src, out}, 2, "usage"},
        {{src, out}, 2, "usage"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "image"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = isotest::RunTool(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.code;
        EXPECT_NE(r.errors.find(c.code), std::string::npos) << r.errors;
    }
}

}  // namespace
