// Names past each file system's limits, in every data disc format: each burnt by imagetool to an
// ISO image, which tells before the burn every name a file system of the format shortens or
// changes, with the name it gets; independent readers (xorriso for ISO 9660 and Joliet, 7z for
// UDF, hls for HFS, hpls for HFS+) then find every item under the name told, and every other
// item under its own title.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Text/CharsetConverter.h"
#include "Platform/Text/Normalizer.h"
#include "Platform/Text/TextEncodings.h"
#include "Platform/Text/Utf8Names.h"
#include "tests/Engine/DPMs/AppleVolume/RoundTripFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;

// A Joliet name holds 64 characters; an HFS name 31 bytes; a UDF name 127 characters.
const std::string kPrefix = "Sicherung " + std::string(50, 'x') + " W\xC3\xB6";
const std::string kShared64 = std::string(64, 'D');

// Every source item, by its path below the tree; a file holds its own path.
const std::vector<std::string>& SourceItems() {
    static const std::vector<std::string> items = {
        "readme.txt",
        "Read Me.txt",
        "archive.tar.gz",
        "LONGFILENAME",
        std::string(60, 'A') + ".txt",   // 64 characters
        std::string(61, 'B') + ".txt",   // 65
        std::string(106, 'C') + ".txt",  // 110
        std::string(140, 'H') + ".txt",  // past UDF's 127
        // A counter-like tail past the 64th character: cut, the two would read the same.
        kPrefix + " Nummer 00150.txt",
        kPrefix + " Nummer 01500.txt",
        kShared64 + "-one.txt",
        kShared64 + "-two.txt",
        std::string(27, 'E') + ".txt",  // 31 bytes
        std::string(28, 'F') + ".txt",  // 32 bytes
        "what?.txt",
        // Decomposed: every disc reads it as its composed form.
        "re\xCC\x81sume\xCC\x81.txt",
        // Told apart by the tree, equal to HFS+ and Joliet (an ignorable character, and a
        // Cyrillic letter's case).
        "ab.txt",
        "a\u200Cb.txt",
        "\xD0\x94.txt",
        "\xD0\xB4.txt",
        std::string(70, 'G') + "/inner.txt",
    };
    return items;
}

enum class Reader { kXorriso, k7z, kHls, kHpls };

struct Tree {
    const char* fileSystem;
    Reader reader;
};

struct Format {
    const char* code;
    std::vector<Tree> trees;  // the file systems whose names are told
};

const Tree kIso{"ISO 9660", Reader::kXorriso};
const Tree kJoliet{"Joliet", Reader::kXorriso};
const Tree kUdf{"UDF", Reader::k7z};
const Tree kHfs{"HFS", Reader::kHls};
const Tree kHfsPlus{"HFS+", Reader::kHpls};

// Beside a Joliet tree the 8.3 names are not told: readers of no other tree use them.
const Format kFormats[] = {
    {"256", {kIso}},          {"512", {kJoliet}},           {"1", {kHfs}},
    {"2", {kHfsPlus}},        {"257", {kIso, kHfs}},        {"258", {kIso, kHfsPlus}},
    {"513", {kJoliet, kHfs}}, {"514", {kJoliet, kHfsPlus}}, {"16", {kUdf}},
    {"32", {kUdf}},
};

// Whether each file system changes a name: a table of what the limits must do.
struct Expected {
    const char* fileSystem;
    std::string item;
    bool changed;
};

const std::vector<Expected>& ExpectedChanges() {
    static const std::vector<Expected> rows = {
        {"Joliet", std::string(60, 'A') + ".txt", false},
        {"Joliet", std::string(61, 'B') + ".txt", true},
        {"Joliet", std::string(106, 'C') + ".txt", true},
        {"Joliet", kPrefix + " Nummer 00150.txt", true},
        {"Joliet", kPrefix + " Nummer 01500.txt", true},
        {"Joliet", kShared64 + "-one.txt", true},
        {"Joliet", kShared64 + "-two.txt", true},
        {"Joliet", "what?.txt", true},
        {"Joliet", "re\xCC\x81sume\xCC\x81.txt", false},
        {"Joliet", "Read Me.txt", false},
        {"Joliet", std::string(70, 'G'), true},
        {"Joliet", std::string(70, 'G') + "/inner.txt", false},
        {"ISO 9660", "readme.txt", false},
        {"ISO 9660", "Read Me.txt", true},
        {"ISO 9660", "archive.tar.gz", true},
        {"ISO 9660", "LONGFILENAME", true},
        {"HFS", std::string(27, 'E') + ".txt", false},
        {"HFS", std::string(28, 'F') + ".txt", true},
        {"HFS", "re\xCC\x81sume\xCC\x81.txt", false},
        {"HFS", "what?.txt", false},
        {"HFS+", std::string(140, 'H') + ".txt", false},
        {"HFS+", "re\xCC\x81sume\xCC\x81.txt", false},
        {"UDF", std::string(106, 'C') + ".txt", false},
        {"UDF", std::string(140, 'H') + ".txt", true},
        {"UDF", "what?.txt", false},
        {"UDF", "re\xCC\x81sume\xCC\x81.txt", false},
    };
    return rows;
}

struct Told {
    std::string fileSystem;
    std::string onDisc;
};
using ToldNames = std::map<std::string, std::vector<Told>>;  // by source path

std::string Normal(std::string_view utf8, platform::text::NormalForm form) {
    const std::u16string units = platform::text::UnitsOfName(utf8);
    const auto normalizer = platform::text::Normalizer::Create(form);
    std::u16string out(units.size() * 3 + 1, u'\0');
    size_t count = 0;
    if (!normalizer ||
        !normalizer->Normalize(units.data(), units.size(), out.data(), out.size(), &count))
        return std::string(utf8);
    out.resize(count);
    return platform::text::Utf8OfUnits(out);
}

// A name as the reader of `tree` shows it: 8.3 names in capitals; hpls prints the decomposed
// name without its marks and every other character that is not ASCII.
std::string AsReaderShows(const Tree& tree, std::string name) {
    if (tree.reader == Reader::kHpls) {
        name = Normal(name, platform::text::NormalForm::kDecomposed);
        std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        return name;
    }
    name = Normal(name, platform::text::NormalForm::kComposed);
    if (std::string(tree.fileSystem) == "ISO 9660")
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

using Listing = std::map<std::string, std::multiset<std::string>>;  // names by disc folder

std::string MacRomanToUtf8(const std::string& bytes) {
    auto converter = platform::text::CharsetConverter::Open(platform::text::kEncodingMacRoman,
                                                            platform::text::kEncodingUTF8);
    std::string out(bytes.size() * 3 + 1, '\0');
    size_t written = 0;
    if (!converter)
        return bytes;
    converter->Convert(bytes.data(), bytes.size(), out.data(), out.size(), &written);
    out.resize(written);
    return out;
}

Listing ListExtracted(const fs::path& root) {
    Listing listing;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path relative = fs::relative(entry.path(), root);
        const std::string folder = relative.parent_path().string();
        listing[folder].insert(relative.filename().string());
    }
    return listing;
}

// hls -R -1 -a and hpls -R -1: names one a line, each folder after a blank line and its header.
Listing ListPrinted(const std::string& output, bool hfs) {
    Listing listing;
    std::istringstream lines(output);
    std::string line, folder;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        if (line.back() == ':' && (hfs ? line.front() == ':' : line.starts_with("./"))) {
            folder = line.substr(hfs ? 1 : 2, line.size() - (hfs ? 2 : 3));
            std::replace(folder.begin(), folder.end(), ':', '/');
            if (hfs)
                folder = MacRomanToUtf8(folder);
            continue;
        }
        listing[folder].insert(hfs ? MacRomanToUtf8(line) : line);
    }
    return listing;
}

class NameChangesOfEveryFormat : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        for (const std::string& item : SourceItems())
            dir_->WriteFile("tree/" + item, item + "\n");
        // hfsutils read no HFS volume under 800 KB.
        dir_->WriteFile("tree/padding.bin", std::string(900 * 1024, '\0'));
    }
    static void TearDownTestSuite() { delete dir_; }

    static fs::path Source() { return dir_->Path() / "tree"; }

    // The product's route: the data disc burnt as an ISO image, its name changes told first.
    static ToldNames Burn(const Format& f, const fs::path& image) {
        const auto r = RunTool({isotest::ImagetoolPath().string(), "burn", "--format", f.code,
                                Source().string(), "--title", "Names", "--names", "--to",
                                "iso:" + image.string()});
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        ToldNames told;
        size_t lines = 0, total = 0;
        std::istringstream output(r.output);
        std::string line;
        while (std::getline(output, line)) {
            if (line.starts_with("names "))
                total = std::stoul(line.substr(6));
            if (!line.starts_with("name "))
                continue;
            const size_t tab = line.find('\t'), path = line.rfind('\t');
            told[line.substr(path + 1)].push_back(
                {line.substr(5, tab - 5), line.substr(tab + 1, path - tab - 1)});
            ++lines;
        }
        EXPECT_EQ(lines, total);
        EXPECT_LT(r.output.find("names "), r.output.find("writer 1 phase 1"))
            << "told before the burn\n"
            << r.output;
        return told;
    }

    // The name `tree` gives the item at `relative`: the one told, else its title.
    static std::string DiscName(const ToldNames& told, const Tree& tree, const fs::path& relative) {
        std::string name = relative.filename().string();
        if (auto it = told.find((Source() / relative).string()); it != told.end())
            for (const Told& t : it->second)
                if (t.fileSystem == tree.fileSystem)
                    name = t.onDisc;
        return AsReaderShows(tree, name);
    }

    static Listing ExpectedListing(const ToldNames& told, const Tree& tree) {
        Listing listing;
        for (const auto& entry : fs::recursive_directory_iterator(Source())) {
            const fs::path relative = fs::relative(entry.path(), Source());
            std::string folder;
            fs::path so_far;
            for (const fs::path& part : relative.parent_path()) {
                so_far /= part;
                folder += (folder.empty() ? "" : "/") + DiscName(told, tree, so_far);
            }
            listing[folder].insert(DiscName(told, tree, relative));
        }
        return listing;
    }

    static Listing ReadBack(const Tree& tree, const fs::path& image, const fs::path& scratch) {
        const std::vector<std::string> env = {"HOME=" + dir_->Path().string()};
        switch (tree.reader) {
            case Reader::kXorriso:
            case Reader::k7z: {
                const fs::path out = scratch / "extracted";
                const auto r =
                    tree.reader == Reader::kXorriso
                        ? RunTool({"xorriso", "-osirrox", "on", "-indev", "stdio:" + image.string(),
                                   "-extract", "/", out.string()})
                        : RunTool({"7z", "x", "-y", "-o" + out.string(), image.string()});
                EXPECT_EQ(r.exitCode, 0) << r.errors;
                return ListExtracted(out);
            }
            case Reader::kHls: {
                EXPECT_EQ(RunTool({"hmount", image.string(), "1"}, env).exitCode, 0);
                const auto r = RunTool({"hls", "-R", "-1", "-a"}, env);
                RunTool({"humount"}, env);
                EXPECT_EQ(r.exitCode, 0) << r.errors;
                return ListPrinted(r.output, true);
            }
            case Reader::kHpls: {
                const fs::path volume = scratch / "hfsplus.img";
                std::ofstream(volume, std::ios::binary)
                    << macvolumetest::VolumeForHfsplus(testsupport::ReadFile(image));
                EXPECT_EQ(RunTool({"hpmount", "-r", volume.string()}, env).exitCode, 0);
                const auto r = RunTool({"hpls", "-R", "-1"}, env);
                RunTool({"hpumount"}, env);
                EXPECT_EQ(r.exitCode, 0) << r.errors;
                return ListPrinted(r.output, false);
            }
        }
        return {};
    }

    static testsupport::TempDir* dir_;
};

testsupport::TempDir* NameChangesOfEveryFormat::dir_ = nullptr;

TEST_F(NameChangesOfEveryFormat, EveryChangedNameIsToldBeforeTheBurnAndTheDiscHoldsIt) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(std::string("format ") + f.code);
        const fs::path scratch = dir_->Path() / f.code;
        fs::create_directories(scratch);
        const fs::path image = scratch / "disc.iso";
        const ToldNames told = Burn(f, image);
        ASSERT_TRUE(fs::exists(image));

        // Only the file systems of the format are told of.
        for (const auto& [path, changes] : told)
            for (const Told& t : changes)
                EXPECT_TRUE(
                    std::any_of(f.trees.begin(), f.trees.end(),
                                [&](const Tree& tree) { return t.fileSystem == tree.fileSystem; }))
                    << t.fileSystem << " " << path;

        for (const Tree& tree : f.trees) {
            SCOPED_TRACE(tree.fileSystem);
            for (const Expected& row : ExpectedChanges()) {
                if (row.fileSystem != std::string(tree.fileSystem))
                    continue;
                const auto it = told.find((Source() / row.item).string());
                const bool named =
                    it != told.end() &&
                    std::any_of(it->second.begin(), it->second.end(),
                                [&](const Told& t) { return t.fileSystem == tree.fileSystem; });
                EXPECT_EQ(named, row.changed) << row.item;
            }
            // Twins told apart on the disc stay apart in what is told.
            std::set<std::string> named;
            for (const auto& [path, changes] : told)
                for (const Told& t : changes)
                    if (t.fileSystem == tree.fileSystem)
                        EXPECT_TRUE(
                            named.insert(fs::path(path).parent_path().string() + "/" + t.onDisc)
                                .second)
                            << t.onDisc;

            const fs::path readerScratch = scratch / tree.fileSystem;
            fs::create_directories(readerScratch);
            const Listing onDisc = ReadBack(tree, image, readerScratch);
            const Listing expected = ExpectedListing(told, tree);
            for (const auto& [folder, names] : expected) {
                const auto found = onDisc.find(folder);
                ASSERT_NE(found, onDisc.end()) << "folder '" << folder << "'";
                EXPECT_EQ(found->second, names) << "folder '" << folder << "'";
            }
        }
    }
}

// Past the first thousand the changes are counted, not named: the burn log has every one.
TEST(NameChangesPastTheNamed, AreCountedAll) {
    const testsupport::TempDir dir;
    constexpr int kFiles = 1'005;
    for (int i = 0; i < kFiles; ++i)
        dir.WriteFile("tree/" + std::string(64, 'n') + std::to_string(10'000 + i) + ".txt", "");
    const fs::path image = dir.Path() / "many.iso";
    const auto r =
        RunTool({isotest::ImagetoolPath().string(), "burn", "--format", "512",
                 (dir.Path() / "tree").string(), "--names", "--to", "iso:" + image.string()});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    size_t named = 0;
    std::istringstream output(r.output);
    for (std::string line; std::getline(output, line);)
        named += line.starts_with("name ") ? 1 : 0;
    EXPECT_EQ(named, 1'000u);
    EXPECT_NE(r.output.find("names 1005\n"), std::string::npos) << r.output.substr(0, 300);
}

}  // namespace
