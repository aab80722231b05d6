// Sessions read back into trees, compared with what independent readers list, and a next
// session generated over an imported tree.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Sessions/IsoSessionReader.h"
#include "Engine/Sessions/TNC_Sessions.h"
#include "Engine/Sessions/UdfSessionReader.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/MMC/EmulatedMmcFixture.h"
#include "tests/Engine/Sessions/SessionTestSupport.h"
#include "tests/Platform/Files/AppleDoubleBuilder.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::sessions::ImportIsoSession;
using engine::sessions::ImportUdfSession;
using engine::sessions::TreePtr;
using sessiontest::Item;
using sessiontest::MemorySource;
using testsupport::ReadFile;

// Reads whole disc images into trees and checks them against the source files and against listings
// made by independent tools. SessionImportTest keeps one temporary directory for the suite, in
// which Image builds each disc image on first use and Misplaced compares file bytes at the
// positions a tree reports. SessionRoundTrip goes further: it imports a session through an
// emulated drive, adds files, generates a following session over the same tree and extracts old
// and new files from the joined image. Pattern supplies repeatable file contents, so a test can
// rebuild the expected bytes from a size and a seed.
std::string Pattern(size_t bytes, uint32_t seed) {
    std::string s(bytes, '\0');
    for (auto& c : s) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on every run.
        // The byte is taken from bits 16 to 23 because the low bits of such a generator repeat
        // after short cycles.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

class SessionImportTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        dir_->WriteFile("src/readme.txt", "hello\n");
        dir_->WriteFile("src/empty.txt", "");
        dir_->WriteFile("src/docs/Mixed Case Name.text", Pattern(5000, 1));
        dir_->WriteFile("src/docs/deep/er/leaf.bin", Pattern(70000, 2));
        // The literal is split because "d" and "e" are hex digits: written in one piece, the
        // escape \xB6 would swallow them.
        dir_->WriteFile(
            "src/\xC3\x9Cnic\xC3\xB6"
            "de.txt",
            "unicode\n");
    }
    static void TearDownTestSuite() { delete dir_; }

    // An existing image is reused by name alone and `options` is then ignored, so a name must go
    // with the same options in every test. Only "src" is packed, which keeps the images and the
    // later "apple" files out. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    static fs::path Image(const std::string& name, const std::vector<std::string>& options) {
        const fs::path image = dir_->Path() / name;
        if (!fs::exists(image)) {
            EXPECT_TRUE(sessiontest::Genisoimage(options, dir_->Path() / "src", image));
        }
        return image;
    }
    // Files whose bytes at their LBN are not those of their source.
    static std::vector<std::string> Misplaced(const std::string& image,
                                              const std::map<std::string, Item>& items,
                                              const fs::path& sourceRoot) {
        std::vector<std::string> wrong;
        for (const auto& [path, item] : items) {
            if (item.folder)
                continue;
            const std::string source = ReadFile(sourceRoot / path);
            // The source is compared whole, so a wrong size counts as misplaced too. Widening the
            // block number first keeps the byte offset from wrapping at 4 GiB.
            if (image.compare(size_t{item.lbn} * 2048, item.size, source) != 0)
                wrong.push_back(path);
        }
        return wrong;
    }

    static testsupport::TempDir* dir_;
};
testsupport::TempDir* SessionImportTest::dir_ = nullptr;

TEST_F(SessionImportTest, IsoAndJolietTreesMatchIsoinfo) {
    const struct {
        const char* what;
        std::vector<std::string> options;
        bool joliet;
    } cases[] = {
        {"joliet", {"-J", "-joliet-long"}, true},
        {"plain", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path image = Image(std::string(c.what) + ".iso", c.options);
        MemorySource source(ReadFile(image));
        TreePtr tree;
        ASSERT_EQ(ImportIsoSession(source, 0, &tree), 0);
        ASSERT_TRUE(tree);
        EXPECT_STREQ(tree->GetRootNode()->GetTitle(), "import");
        EXPECT_TRUE(tree->GetRootNode()->IsISO9660ImportItem());
        const auto items = sessiontest::Items(tree.get());
        EXPECT_EQ(items, sessiontest::IsoinfoItems(image, c.joliet));
        EXPECT_EQ(items.size(), 8u);
        // Plain ISO 9660 changes the names, docs/deep/er/leaf.bin becoming DOCS/DEEP/ER/LEAF.BIN,
        // so those paths would not be found under the source folder.
        if (c.joliet) {
            EXPECT_TRUE(Misplaced(ReadFile(image), items, dir_->Path() / "src").empty());
            EXPECT_TRUE(
                items.count("\xC3\x9Cnic\xC3\xB6"
                            "de.txt"));
        }
        // Folder totals: computed for Joliet, left to the next pass for plain ISO 9660.
        FS_Node* docs = tree->GetRootNode()->GetChildren().begin()->second;
        for (const auto& [title, node] : tree->GetRootNode()->GetChildren())
            if (node->IsFolder())
                docs = node;
        // 75000 is the 5000 bytes of the text file plus the 70000 of leaf.bin two folders further
        // down. The count of 2 takes in those files but not the folders between.
        EXPECT_EQ(docs->dataSize(), c.joliet ? 75000u : 0u);
        EXPECT_EQ(docs->Subfiles(), c.joliet ? 2u : 0u);
    }
}

TEST_F(SessionImportTest, UdfTreeMatchesSevenZip) {
    const fs::path image = Image("udf.iso", {"-udf", "-J"});
    MemorySource source(ReadFile(image));
    TreePtr tree;
    ASSERT_EQ(ImportUdfSession(source, 0, &tree), 0);
    ASSERT_TRUE(tree);
    auto items = sessiontest::Items(tree.get());
    EXPECT_TRUE(Misplaced(ReadFile(image), items, dir_->Path() / "src").empty());
    std::map<std::string, Item> namesAndSizes;
    for (auto [path, item] : items) {
        // A folder must have block 0 and a file with data a nonzero block. Empty files are left
        // out, since they occupy no blocks.
        if (item.folder || item.size > 0) {
            EXPECT_NE(item.folder, item.lbn != 0) << path;
        }
        // Position is dropped here, as the listing compared below is matched on kind and size
        // only.
        namesAndSizes[path] = Item{item.folder, item.size};
    }
    EXPECT_EQ(namesAndSizes, sessiontest::SevenZipUdfItems(image));
    EXPECT_EQ(items.size(), 8u);
}

TEST_F(SessionImportTest, UdfAnchorWithAnotherTagGivesNoTree) {
    std::string bytes = ReadFile(Image("udf.iso", {"-udf", "-J"}));
    // The anchor is expected at block 256, and its first byte is the low byte of the tag
    // identifier, normally 2. With another tag the disc simply counts as having no UDF, hence code
    // 0 and a null tree rather than an error.
    bytes[256 * 2048] = 3;
    MemorySource source(bytes);
    TreePtr tree;
    EXPECT_EQ(ImportUdfSession(source, 0, &tree), 0);
    EXPECT_FALSE(tree);
    // An anchor that cannot be read counts as none.
    MemorySource unreadable(ReadFile(Image("udf.iso", {"-udf", "-J"})));
    unreadable.bad.insert(256);
    EXPECT_EQ(ImportUdfSession(unreadable, 0, &tree), 0);
    EXPECT_FALSE(tree);
}

// Our own generator with Apple extensions: forks as associated + data records, and "AA".
TEST_F(SessionImportTest, AppleExtensionsAndResourceForksReadBack) {
    const struct {
        const char* name;
        uint32_t type, creator;
        uint16_t flags;
        size_t rsrc;
    } files[] = {
        {"doc.txt", 0x54455854, 0x74747874, 0x4000, 300},
        {"tool", 0x4150504C, 0x3F3F3F3F, 0x0102, 5000},
    };
    for (const auto& f : files) {
        dir_->WriteFile(std::string("apple/") + f.name, Pattern(1000, f.type));
        dir_->WriteFile(
            std::string("apple/._") + f.name,
            testsupport::MakeAppleDouble(Pattern(f.rsrc, f.creator), f.type, f.creator, f.flags));
    }
    const fs::path image = dir_->Path() / "apple.iso";
    ASSERT_EQ(isotest::RunTool({isotest::ImagetoolPath().string(), "image", "--format", "512",
                                "--apple", (dir_->Path() / "apple").string(), image.string()})
                  .exitCode,
              0);
    std::string bytes = ReadFile(image);
    // The order matters: the patch changes `bytes` in place, so the untouched image has to be read
    // first.
    for (bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "AA version 3" : "AA version 2");
        // Searching again from the same offset still moves on, because the patched field no longer
        // matches.
        for (size_t at = bytes.find("AA\x0e\x02"); patched && at != std::string::npos;
             at = bytes.find("AA\x0e\x02", at))
            bytes[at + 3] = 3;
        MemorySource source(bytes);
        TreePtr tree;
        ASSERT_EQ(ImportIsoSession(source, 0, &tree), 0);
        const auto items = sessiontest::Items(tree.get());
        for (const auto& f : files) {
            ASSERT_TRUE(items.count(f.name));
            const Item& item = items.at(f.name);
            // With an unknown version the Finder data reads as zero, but both forks must still be
            // found, since they come from directory records and not from the "AA" field.
            EXPECT_EQ(item.type, patched ? 0 : f.type);
            EXPECT_EQ(item.creator, patched ? 0 : f.creator);
            EXPECT_EQ(item.finderFlags, patched ? 0 : f.flags);
            EXPECT_EQ(item.size, 1000u);
            EXPECT_EQ(item.rsrcSize, f.rsrc);
            EXPECT_EQ(bytes.compare(size_t{item.lbn} * 2048, 1000, Pattern(1000, f.type)), 0);
            EXPECT_EQ(
                bytes.compare(size_t{item.rsrcLbn} * 2048, f.rsrc, Pattern(f.rsrc, f.creator)), 0);
        }
        EXPECT_EQ(items.size(), 2u);
    }
}

// The test driver lists and imports through the emulated drive, one line per node.
TEST_F(SessionImportTest, ImagetoolListsAndImports) {
    const struct {
        std::vector<std::string> medium;
        std::string session;
        std::string node;
    } cases[] = {
        {{(dir_->Path() / "joliet.iso").string()},
         "flags 0x0001",
         "import/docs/deep/er/leaf.bin\tfile"},
        {{"dvd-rom", (dir_->Path() / "udf.iso").string()},
         "flags 0x0100",
         "import/docs/deep/er/leaf.bin\tfile"},
        {{"cd-rom", (dir_->Path() / "plain.iso").string()},
         "flags 0x0001",
         "import/DOCS/DEEP/ER/LEAF.BIN\tfile"},
    };
    // The table above only names the images; they are made here so that the test also works when
    // run alone.
    Image("joliet.iso", {"-J", "-joliet-long"});
    Image("udf.iso", {"-udf", "-J"});
    Image("plain.iso", {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.medium.back());
        std::vector<std::string> argv{isotest::ImagetoolPath().string(), "sessions", "--import",
                                      "1"};
        argv.insert(argv.end(), c.medium.begin(), c.medium.end());
        const auto run = isotest::RunTool(argv);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_TRUE(run.output.starts_with("sessions 1\nsession 1\t")) << run.output;
        EXPECT_NE(run.output.find(c.session), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.node + "\tdata "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\nimport\tfolder\t"), std::string::npos) << run.output;
    }
    const auto missing = isotest::RunTool({isotest::ImagetoolPath().string(), "sessions",
                                           "--import", "2", (dir_->Path() / "plain.iso").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("engine code -1001"), std::string::npos);
}

// Blocks of a DPM written into a string.
std::string Generate(DPM_FS_ISO9660& generator) {
    // The headers are generated first, then PrepareAll fixes the block count that sizes the
    // buffer, and only then can blocks be drawn. They come in runs of at most 64: 150 blocks would
    // be asked for as 64, 64 and 22.
    EXPECT_EQ(generator.GenerateStuffsForHeaders(), 0);
    uint16_t blockSize = 2048;
    const uint32_t total = generator.PrepareAll(&blockSize, nullptr, nullptr);
    std::string out(size_t{total} * 2048, '\0');
    for (uint32_t done = 0; done < total;) {
        uint32_t got = 0;
        const uint32_t ask = std::min<uint32_t>(total - done, 64);
        EXPECT_EQ(generator.NextBlocks(reinterpret_cast<uint8_t*>(out.data()) + size_t{done} * 2048,
                                       ask * 2048, ask, &got),
                  0);
        // Without this a generator that succeeds but delivers nothing would loop for ever. The
        // rest of the string then stays zero.
        if (got == 0)
            break;
        done += got;
    }
    return out;
}

class SessionRoundTrip : public mmctest::EmulatedMmcFixture {
  protected:
    testsupport::TempDir dir;
};

// The first session of an emulated disc imported, files added, the next session generated
// over that tree at its start and joined to the first: old and new files read back.
TEST_F(SessionRoundTrip, NextSessionKeepsTheOldFilesInPlace) {
    dir.WriteFile("one/old.txt", "old file\n");
    dir.WriteFile("one/keep/inner.bin", Pattern(9000, 7));
    const fs::path first = dir.Path() / "first.iso";
    ASSERT_TRUE(sessiontest::Genisoimage({"-J"}, dir.Path() / "one", first));
    std::string error;
    const deviceRef ref =
        AddDrive(platform::emulator::DvdRecorderModel(),
                 platform::emulator::MakePressedMedium(
                     first.string(), platform::emulator::PressedKind::CdRom, &error));
    TNC_ISO9660Session* sessions = nullptr;
    uint16_t count = 0;
    ASSERT_EQ(TNC_GetValidISOSessionInfo(ref, &sessions, &count), 0);
    ASSERT_EQ(count, 1);
    FS_Tree* imported = nullptr;
    const int16_t rc = TNC_ISO9660SessionToFSTree(&sessions[0], &imported);
    // The caller frees the session array, and does so before the assertion so that a failed import
    // does not leak it.
    std::free(sessions);
    ASSERT_EQ(rc, 0);
    std::unique_ptr<FS_Tree> tree(imported);

    const fs::path added = dir.WriteFile("two/new.txt", "new file\n");
    const fs::path addedBig = dir.WriteFile("two/new.bin", Pattern(12345, 9));
    for (const fs::path& p : {added, addedBig})
        ASSERT_EQ(tree->Add(new FS_Node(p.c_str(), p.filename().c_str(), nullptr, false), nullptr),
                  0);

    // The new session starts well past the end of the first: a first image of 200 blocks gives
    // 11600. The generator gets this number because the block addresses it writes count from the
    // start of the disc, not of the session.
    const uint32_t start = static_cast<uint32_t>(fs::file_size(first) / 2048) + 11400;
    DPM_FS_ISO9660 generator(tree.get(), DPM_FS_ISO9660::ISOFormat::kJoliet, start, false, true,
                             false);
    std::string joined = ReadFile(first);
    // Zero padding up to `start` makes file offset equal block number times 2048 for both
    // sessions, which is what lets isoinfo follow addresses into either.
    joined.resize(size_t{start} * 2048, '\0');
    joined += Generate(generator);
    const fs::path joinedPath = dir.WriteFile("joined.iso", joined);

    const auto listed = [&](bool joliet) {
        std::vector<std::string> argv{"isoinfo",          "-l", "-T", std::to_string(start), "-i",
                                      joinedPath.string()};
        if (joliet)
            argv.push_back("-J");
        return isotest::RunTool(argv).output;
    };
    const auto before = sessiontest::IsoinfoItems(first, true);
    ASSERT_EQ(before.size(), 3u);
    const std::string listing = listed(true);
    for (const auto& [path, item] : before) {
        if (item.folder)
            continue;
        // isoinfo pads the block number to seven columns, so block 57 is looked for as five spaces
        // and "57". A match means the new session's directory still points at the old position.
        EXPECT_NE(
            listing.find("[" + std::string(7 - std::to_string(item.lbn).size(), ' ') +
                         std::to_string(item.lbn) + " 00]  " + fs::path(path).filename().string()),
            std::string::npos)
            << path << "\n"
            << listing;
        // Extraction goes through the second session's directories, so matching bytes show that
        // the old data is reachable from there.
        const auto extracted = isotest::RunTool({"isoinfo", "-J", "-T", std::to_string(start), "-i",
                                                 joinedPath.string(), "-x", "/" + path});
        EXPECT_EQ(extracted.output, ReadFile(dir.Path() / "one" / path)) << path;
    }
    for (const char* name : {"new.txt", "new.bin"}) {
        const auto extracted =
            isotest::RunTool({"isoinfo", "-J", "-T", std::to_string(start), "-i",
                              joinedPath.string(), "-x", std::string("/") + name});
        EXPECT_EQ(extracted.output, ReadFile(dir.Path() / "two" / name)) << name;
    }
}

}  // namespace
