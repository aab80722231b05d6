/*
 * Supplies one fixed source tree for the Mac volume tests and the checks that it survived a trip
 * through an image. MakeFixtureImage() writes the tree and runs the imaging tool on it; the other
 * functions compare what outside readers return with the same constant tables the tree was written
 * from. The tables are built on first use and handed out by reference, so writer and checks can't
 * drift apart. Resource fork, type and creator are checked through MacBinary copies, plain
 * contents byte by byte.
 */
#include "tests/Engine/DPMs/AppleVolume/RoundTripFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "Base/ByteOrder.h"
#include "Platform/Text/Normalizer.h"
#include "tests/Engine/DPMs/AppleVolume/VolumeTestSupport.h"
#include "tests/Platform/Files/AppleDoubleBuilder.h"

namespace macvolumetest {

const std::vector<FixtureFile>& FixtureFiles() {
    static const std::vector<FixtureFile> files = [] {
        std::vector<FixtureFile> out;
        // Each file's content names its own path, so two swapped files are noticed. The accented
        // name is split into several literals because a hex escape swallows every hex digit after
        // it: the 'c' following \xAF would become part of the escape.
        for (const char* path : {"docs/readme.txt", "docs/nested/deeper/leaf.txt",
                                 "docs/nested/\xC3\x9Cn\xC3\xAF"
                                 "c\xC3\xB6"
                                 "d\xC3\xA9.txt",
                                 "\xE6\x97\xA5\xE6\x9C\xAC.txt",
                                 "A file name of exactly forty bytes...txt", kForkFile})
            out.push_back({path, std::string("contents of ") + path + "\n"});
        out.push_back({"empty.txt", ""});
        // 3 << 20 is 3145728 bytes, large enough to span many blocks.
        out.push_back({"big.bin", Pattern(3u << 20)});
        return out;
    }();
    return files;
}

// Maps each source path to the path hfsutils must find, in MacRoman. Characters MacRoman lacks
// become '_', one for each. A name over 31 bytes is shortened before its extension: 27 bytes of
// the 40-byte name remain, plus ".txt".
const std::map<std::string, std::string>& FixtureHfsPaths() {
    static const std::map<std::string, std::string> paths = {
        {"docs/readme.txt", ":docs:readme.txt"},
        {"docs/nested/deeper/leaf.txt", ":docs:nested:deeper:leaf.txt"},
        {"docs/nested/\xC3\x9Cn\xC3\xAF"
         "c\xC3\xB6"
         "d\xC3\xA9.txt",
         ":docs:nested:\x86n\x95"
         "c\x9A"
         "d\x8E.txt"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", ":__.txt"},
        {"empty.txt", ":empty.txt"},
        {"A file name of exactly forty bytes...txt", ":A file name of exactly fort.txt"},
        {"big.bin", ":big.bin"},
        {"with fork", ":with fork"},
    };
    return paths;
}

const std::string& FixtureResourceFork() {
    static const std::string rsrc = Pattern(5000, 7);
    return rsrc;
}

void WriteFixture(const testsupport::TempDir& dir) {
    for (const FixtureFile& f : FixtureFiles())
        dir.WriteFile("src/" + f.path, f.content);
    // The fork travels as an AppleDouble companion, which has to lie beside its file and bear the
    // same name after "._".
    dir.WriteFile(
        std::string("src/._") + kForkFile,
        testsupport::MakeAppleDouble(FixtureResourceFork(), kFixtureType, kFixtureCreator, 0));
    // Made explicitly, because the other folders exist only through the files written into them.
    std::filesystem::create_directories(dir.Path() / "src/emptydir");
}

// Type and creator lie at 65 and 69 of the MacBinary header, and the forks follow it, each
// starting on a multiple of 128.
void ExpectForkFileMacBinary(const std::string& mb) {
    ASSERT_GE(mb.size(), 128u);
    const auto* h = reinterpret_cast<const uint8_t*>(mb.data());
    EXPECT_EQ(byteorder::LoadBE32(h + 65), kFixtureType);
    EXPECT_EQ(byteorder::LoadBE32(h + 69), kFixtureCreator);
    const uint32_t dataBytes = byteorder::LoadBE32(h + 83);
    const uint32_t rsrcBytes = byteorder::LoadBE32(h + 87);
    // A data fork of 22 bytes fills one block of 128, so the resource fork starts at 256.
    const size_t rsrcAt = 128 + (size_t(dataBytes) + 127) / 128 * 128;
    // substr cuts off silently at the end of the string, so a truncated copy is caught here by its
    // length.
    ASSERT_GE(mb.size(), rsrcAt + rsrcBytes);
    EXPECT_EQ(mb.substr(128, dataBytes), std::string("contents of ") + kForkFile + "\n");
    EXPECT_TRUE(mb.substr(rsrcAt, rsrcBytes) == FixtureResourceFork());
}

// Drops the first 0x4800 = 18432 bytes, then writes the 512 bytes at 1024 over those at 512. The
// length after the cut does not change. An image shorter than the cut makes substr throw.
std::string VolumeForHfsplus(const std::string& image) {
    std::string volume = image.substr(0x4800);
    volume.replace(512, 512, volume.substr(1024, 512));
    return volume;
}

void ExpectHpcopyGivesBackFixture(const std::filesystem::path& volume, const ToolRunner& tool,
                                  const std::filesystem::path& scratch) {
    for (const auto& f : FixtureFiles()) {
        // Files with non-ASCII paths are skipped here; FilesBelow() is able to compare such names.
        if (std::any_of(f.path.begin(), f.path.end(), [](char c) { return c & 0x80; }))
            continue;
        // Mounting again for each file puts the current folder back at the root, where the hpcd
        // steps below must begin. A file in the root has no parent parts and needs none.
        ASSERT_EQ(tool({"hpmount", "-r", volume.string()}).exitCode, 0);
        std::filesystem::path path(f.path);
        for (const auto& folder : path.parent_path())
            ASSERT_EQ(tool({"hpcd", folder.string()}).exitCode, 0) << f.path;
        // A copy left from the previous file must not pass for this one.
        std::filesystem::remove(scratch);
        const auto r = tool({"hpcopy", "-r", path.filename().string(), scratch.string()});
        ASSERT_EQ(r.exitCode, 0) << f.path << ": " << r.errors;
        EXPECT_TRUE(testsupport::ReadFile(scratch) == f.content) << f.path;
    }
    ASSERT_EQ(tool({"hpmount", "-r", volume.string()}).exitCode, 0);
    std::filesystem::remove(scratch);
    // The raw copies above carry only the data fork; -m asks for MacBinary, which holds both forks
    // with type and creator.
    ASSERT_EQ(tool({"hpcopy", "-m", kForkFile, scratch.string()}).exitCode, 0);
    tool({"hpumount"});
    ExpectForkFileMacBinary(testsupport::ReadFile(scratch));
}

namespace {

// Names come back decomposed; the source's are composed.
std::string Composed(const std::string& utf8) {
    // Works on UTF-16 units in a buffer as long as the input. Composing a decomposed name can only
    // shorten it: 'o' and U+0308 are two units and become one. If normalizing fails, the name is
    // returned unchanged.
    const std::u16string units = std::filesystem::path(utf8).u16string();
    auto nfc = platform::text::Normalizer::Create(platform::text::NormalForm::kComposed);
    std::u16string out(units.size(), u'\0');
    size_t n = 0;
    if (!nfc || !nfc->Normalize(units.data(), units.size(), out.data(), out.size(), &n))
        return utf8;
    out.resize(n);
    return std::filesystem::path(out).string();
}

}  // namespace

// Keys are paths relative to `root` in composed form, so they can be looked up with the paths of
// FixtureFiles(). Folders are left out, and an empty one leaves no trace in the map.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root) {
    std::map<std::string, std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            found[Composed(std::filesystem::relative(e.path(), root).string())] =
                testsupport::ReadFile(e.path());
    return found;
}

isotest::ToolResult MakeFixtureImage(const testsupport::TempDir& dir, const char* format,
                                     const std::filesystem::path& image) {
    WriteFixture(dir);
    // The exit code is not judged here but left to the caller. The image is made read-only before
    // the return, so a test that wants to alter it needs a copy.
    auto result =
        isotest::RunTool({isotest::ImagetoolPath().string(), "image", "--format", format, "--title",
                          "Round Trip", (dir.Path() / "src").string(), image.string()});
    ::chmod(image.c_str(), 0444);
    return result;
}

}  // namespace macvolumetest
