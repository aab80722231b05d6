// The DVD-Video form on a synthetic VIDEO_TS folder: player order of the data, the patched
// IFO copies and their temporary files, and IFO files that lie about themselves.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/UDF/DPM_UDF.h"
#include "Engine/DPMs/UDF/DvdVideoOrder.h"
#include "Engine/DPMs/UDF/IfoPatch.h"
#include "Engine/FileTree/FS_Node.h"
#include "tests/Engine/DPMs/UDF/UdfTestImage.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using byteorder::LoadBE32;
using byteorder::StoreBE16;
using byteorder::StoreBE32;
using namespace udftest;

constexpr uint32_t kBlock = 2048;

// Switches for DvdFolder, each test changing just what it is about. With alreadyRight the address
// fields hold the values the layout will lead to, so no patching is needed.
struct Folder {
    bool menuVob = true;
    bool bups = true;
    bool alreadyRight = false;
    uint16_t titleCount = 4;
    uint32_t vmgBlocks = 10;
    uint64_t vtsBytes = 20 * 2048;
};

// VIDEO_TS.{IFO,VOB,BUP} of 10, 200, 10 blocks; VTS_01_0.{IFO,VOB,BUP}, VTS_01_1.VOB and
// VTS_01_2.VOB of 20, 100, 20, 5000, 3000 blocks. The VMG's title table at its sector 1 lists
// titles of sets 1, 1, 0 and 5.
class DvdFolder {
  public:
    explicit DvdFolder(const Folder& f) : tree_(MakeTree("MOVIE")) {
        FS_Node* videoTs = AddFolder(tree_.get(), nullptr, "VIDEO_TS");
        std::vector<uint8_t> vmg(size_t{f.vmgBlocks} * kBlock, 0);
        // The field at 0xC0 is the start of the manager's menu VOB. It belongs at 10, right after
        // the ten-block IFO, and 77 is a wrong value to be patched. The field at 0xC4 gives the
        // sector of the title table.
        StoreBE32(vmg.data() + 0xC0, f.alreadyRight ? 10 : 77);
        StoreBE32(vmg.data() + 0xC4, 1);
        // A manager of one block has no sector 1, so neither the count nor an entry is written for
        // it.
        if (vmg.size() >= kBlock + 2)
            StoreBE16(vmg.data() + kBlock, f.titleCount);
        const uint8_t sets[] = {1, 1, 0, 5};
        // Entries start 8 bytes into the table and take 12 bytes each, with the set number in byte
        // 6 and the set's start sector in bytes 8 to 11. An entry is written only if it fits
        // whole.
        for (size_t i = 0; i < 4 && 2048 + 8 + i * 12 + 12 <= vmg.size(); ++i) {
            vmg[kBlock + 8 + i * 12 + 6] = sets[i];
            // Set 1 starts after the manager's IFO, VOB and BUP: 10 + 200 + 10 = 220. Sets 0 and 5
            // have no files here, so their entries hold 999 in either case.
            StoreBE32(vmg.data() + kBlock + 8 + i * 12 + 8,
                      f.alreadyRight && sets[i] == 1 ? 220 : 999);
        }
        std::vector<uint8_t> vts(f.vtsBytes, 0);
        // These addresses count from the start of the set's own IFO: the menu VOB follows its 20
        // blocks, and the title VOBs follow the 100 menu blocks after that.
        if (f.alreadyRight) {
            StoreBE32(vts.data() + 0xC0, 20);
            StoreBE32(vts.data() + 0xC4, 120);
        }
        Add(videoTs, "VIDEO_TS.IFO", vmg);
        if (f.menuVob)
            Add(videoTs, "VIDEO_TS.VOB", 200);
        Add(videoTs, "VTS_01_0.IFO", vts);
        Add(videoTs, "VTS_01_0.VOB", 100);
        Add(videoTs, "VTS_01_1.VOB", 5000);
        Add(videoTs, "VTS_01_2.VOB", 3000);
        // The BUPs are added last although VIDEO_TS.BUP belongs before the title set on the disc,
        // so the order the tests expect cannot come from the order of adding.
        if (f.bups) {
            Add(videoTs, "VIDEO_TS.BUP", vmg);
            Add(videoTs, "VTS_01_0.BUP", vts);
        }
    }

    FS_Tree* Tree() { return tree_.get(); }

  private:
    void Add(FS_Node* parent, const char* name, const std::vector<uint8_t>& bytes) {
        const auto path = dir_.WriteFile(name, std::string(bytes.begin(), bytes.end()));
        AddFile(tree_.get(), parent, path.string(), name);
    }
    void Add(FS_Node* parent, const char* name, uint32_t blocks) {
        const auto path = dir_.WriteFile(name, "");
        // Growing the empty file gives zeros without writing them, which keeps a VOB of 5000
        // blocks, about 10 MB, cheap.
        fs::resize_file(path, uint64_t{blocks} * kBlock);
        AddFile(tree_.get(), parent, path.string(), name);
    }

    // Declared before the tree and so destroyed after it; the files named by the nodes exist as
    // long as the tree does.
    testsupport::TempDir dir_;
    TreePtr tree_;
};

// Several copies can share a title, such as the two named "fake". The order lists each of them,
// while the map keeps the start of the last one.
struct Prepared {
    std::unique_ptr<DPM_UDF> gen;
    std::map<std::string, uint32_t> starts;  // by the entry node's title; copies named too
    std::vector<std::string> order;
};

// Plans the DVD-Video form and records where each file's data went, counted from the first sector
// after the partition's tables, so the tests can use plain sums of block counts. EXPECT is used
// because ASSERT cannot leave a function that returns a value.
Prepared Prepare(FS_Tree* tree) {
    Prepared p;
    p.gen = std::make_unique<DPM_UDF>(tree, 0, 0, DPM_UDF::kDVDVideo);
    uint16_t block = 0;
    EXPECT_GT(p.gen->PrepareAll(&block, nullptr, nullptr), 0u);
    FS_FileLocList* list = nullptr;
    EXPECT_EQ(p.gen->GetFileLocList(&list), 0);
    const uint32_t base = 256 + p.gen->PartitionSectors();
    for (uint32_t i = 0; i < list->count; ++i) {
        const FS_FileLocListEntry& e = list->Entries()[i];
        p.order.push_back(e.node->GetTitle());
        p.starts[e.node->GetTitle()] = e.dataLBA - base;
    }
    std::free(list);
    return p;
}

std::vector<uint8_t> Read(const std::string& path) {
    const std::string s = testsupport::ReadFile(path);
    return {s.begin(), s.end()};
}

// Players look the files of VIDEO_TS up exactly, in capitals, and start from VIDEO_TS.IFO.
TEST(DvdVideo, WhatPlayersMakeOfTheFilesOfVideoTs) {
    using dvdvideo::VideoTsFiles;
    // A manager in small letters counts as wrongly written, not as missing. A file such as
    // notes.txt does not disturb the judgement, but one title-set name in mixed case does, even
    // beside a correct manager.
    const struct {
        std::vector<std::string_view> titles;
        VideoTsFiles judged;
    } cases[] = {
        {{"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB"}, VideoTsFiles::kPlayable},
        {{"VIDEO_TS.IFO", "notes.txt"}, VideoTsFiles::kPlayable},
        {{}, VideoTsFiles::kNoManagerIfo},
        {{"VTS_01_0.IFO", "VTS_01_1.VOB"}, VideoTsFiles::kNoManagerIfo},
        {{"video_ts.ifo", "vts_01_1.vob"}, VideoTsFiles::kNotCapitals},
        {{"VIDEO_TS.IFO", "Vts_01_1.VOB"}, VideoTsFiles::kNotCapitals},
        {{"VIDEO_TS.ifo"}, VideoTsFiles::kNotCapitals},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dvdvideo::JudgeVideoTsFiles(c.titles), c.judged)
            << (c.titles.empty() ? std::string_view("(empty)") : c.titles.back());
}

TEST(DvdVideo, PlayerOrderAndPatchedCopies) {
    DvdFolder folder({});
    Prepared p = Prepare(folder.Tree());
    // The copies stand in for the IFO and the BUP of each set.
    EXPECT_EQ(p.order,
              (std::vector<std::string>{"fake", "VIDEO_TS.VOB", "fake", "fakeVTS", "VTS_01_0.VOB",
                                        "VTS_01_1.VOB", "VTS_01_2.VOB", "fakeVTS"}));
    // The starts are running sums: manager IFO 0, VOB 10, BUP 210, set IFO 220, menu VOB 240,
    // title VOBs 340 and 5340, set BUP 8340.
    EXPECT_EQ(p.starts.at("VIDEO_TS.VOB"), 10u);
    EXPECT_EQ(p.starts.at("VTS_01_0.VOB"), 240u);
    EXPECT_EQ(p.starts.at("VTS_01_1.VOB"), 340u);
    EXPECT_EQ(p.starts.at("VTS_01_2.VOB"), 5340u);
    // The title set's copy comes first and the manager's last. There is one copy per set, used for
    // both its IFO and its BUP, hence two copies for the four "fake" and "fakeVTS" entries.
    const auto copies = p.gen->PatchedCopies();
    ASSERT_EQ(copies.size(), 2u);
    const auto vts = Read(copies[0]);
    ASSERT_EQ(vts.size(), 20u * kBlock);
    EXPECT_EQ(LoadBE32(vts.data() + 0xC0), 20u);
    EXPECT_EQ(LoadBE32(vts.data() + 0xC4), 120u);
    const auto vmg = Read(copies[1]);
    ASSERT_EQ(vmg.size(), 10u * kBlock);
    EXPECT_EQ(LoadBE32(vmg.data() + 0xC0), 10u);
    const uint32_t expected[] = {220, 220, 999, 999};  // sets 0 and 5 are left alone
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(LoadBE32(vmg.data() + kBlock + 8 + i * 12 + 8), expected[i]) << i;
    // The copies are temporary files, readable and writable by their owner alone.
    for (const auto& path : copies) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The UDF entries of the IFO and BUP point at the data the copies fill.
    Image img;
    // Streams just the front of the image, up to the end of the partition's tables. ReadUdf needs
    // no more to find the extents, and the 8360 data blocks stay unread.
    img.total = 256 + p.gen->PartitionSectors();
    img.bytes.resize(size_t{img.total} * kBlock);
    uint32_t got = 0;
    p.gen->NextBlocks(img.bytes.data(), static_cast<uint32_t>(img.bytes.size()), img.total, &got);
    const ReadVolume v = ReadUdf(img.bytes, 0);
    const uint32_t base = 256 + p.gen->PartitionSectors();
    EXPECT_EQ(v.items.at("/VIDEO_TS/VIDEO_TS.BUP").extents.at(0).first, base + 210);
    EXPECT_EQ(v.items.at("/VIDEO_TS/VTS_01_0.IFO").extents.at(0).first, base + 220);
    EXPECT_EQ(v.items.at("/VIDEO_TS/VTS_01_0.BUP").extents.at(0).first, base + 8340);

    // The generator owns the copies: destroying it removes them, so their paths must not be used
    // afterwards.
    p.gen.reset();
    for (const auto& path : copies)
        EXPECT_FALSE(fs::exists(path)) << path;
}

// Runs in `dir` with TMPDIR "." until it leaves scope.
class RelativeTmpdir {
  public:
    // The old value and folder are noted before anything changes. Both settings belong to the
    // whole process, so nothing else may depend on them while such an object lives.
    explicit RelativeTmpdir(const fs::path& dir) : cwd_(fs::current_path()) {
        if (const char* old = std::getenv("TMPDIR"))
            saved_ = old;
        fs::current_path(dir);
        setenv("TMPDIR", ".", 1);
    }
    ~RelativeTmpdir() {
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::current_path(cwd_);
    }

  private:
    fs::path cwd_;
    // Stays empty when TMPDIR was not set, so that the destructor removes the variable instead of
    // leaving it set to an empty string.
    std::optional<std::string> saved_;
};

TEST(DvdVideo, CopiesInARelativeTemporaryFolderAreStillRead) {
    testsupport::TempDir tmp;
    DvdFolder folder({});
    // The position among the locals matters: the source folder is built before the switch, and the
    // generator declared next is destroyed first, so its copies go while this folder is still the
    // current one.
    RelativeTmpdir relative(tmp.Path());
    Prepared p = Prepare(folder.Tree());
    const auto copies = p.gen->PatchedCopies();
    ASSERT_EQ(copies.size(), 2u);
    // The copies must be known by their full path, since a path starting from "." would name
    // another place once the current folder changes.
    for (const auto& path : copies)
        EXPECT_EQ(fs::path(path).parent_path(), tmp.Path()) << path;
    EXPECT_EQ(p.order.at(0), "fake");
}

TEST(DvdVideo, FilesAlreadyRightGetNoCopy) {
    DvdFolder folder({.alreadyRight = true});
    Prepared p = Prepare(folder.Tree());
    EXPECT_TRUE(p.gen->PatchedCopies().empty());
    // With no copies the list shows the real titles. The starts are the same sums as for the
    // patched folder: 10 + 200 = 210 for the manager's BUP and 8340 for the set's.
    EXPECT_EQ(p.starts.at("VIDEO_TS.IFO"), 0u);
    EXPECT_EQ(p.starts.at("VIDEO_TS.BUP"), 210u);
    EXPECT_EQ(p.starts.at("VTS_01_0.BUP"), 8340u);
}

TEST(DvdVideo, WithoutBupsTheSetsArePatchedAllTheSame) {
    DvdFolder folder({.bups = false});
    // Leaving out the BUPs moves set 1 forward to 10 + 200 = 210, while the addresses inside the
    // set stay 20 and 120 because they count from its own IFO.
    Prepared p = Prepare(folder.Tree());
    EXPECT_EQ(p.order, (std::vector<std::string>{"fake", "VIDEO_TS.VOB", "fakeVTS", "VTS_01_0.VOB",
                                                 "VTS_01_1.VOB", "VTS_01_2.VOB"}));
    const auto copies = p.gen->PatchedCopies();
    ASSERT_EQ(copies.size(), 2u);
    const auto vts = Read(copies[0]);
    EXPECT_EQ(LoadBE32(vts.data() + 0xC0), 20u);
    EXPECT_EQ(LoadBE32(vts.data() + 0xC4), 120u);
    const auto vmg = Read(copies[1]);
    EXPECT_EQ(LoadBE32(vmg.data() + kBlock + 8 + 8), 210u);  // after the manager's IFO and VOB
    EXPECT_TRUE(p.gen->UnpatchedDvdFiles().empty());
}

TEST(DvdVideo, IfoAbove16MiBIsNotPatched) {
    // One block above the limit. The oversized IFO is streamed as it is and named as unpatched,
    // while the manager still gets its copy.
    DvdFolder folder({.vtsBytes = DPM_UDF::kMaxIfoBytes + 2048});
    Prepared p = Prepare(folder.Tree());
    ASSERT_EQ(p.gen->PatchedCopies().size(), 1u);  // the manager's copy only
    EXPECT_EQ(p.order.at(3), "VTS_01_0.IFO");
    EXPECT_EQ(p.order.at(0), "fake");
    EXPECT_EQ(p.gen->UnpatchedDvdFiles(), std::vector<std::string>{"VTS_01_0.IFO"});
}

TEST(DvdVideo, WithoutMenuVobTheManagerKeepsItsMenuField) {
    DvdFolder folder({.menuVob = false});
    Prepared p = Prepare(folder.Tree());
    const auto copies = p.gen->PatchedCopies();
    ASSERT_EQ(copies.size(), 2u);
    const auto vmg = Read(copies[1]);
    // There is no menu VOB to point at, so the wrong 77 from the source survives, although the
    // manager is copied for its title entries.
    EXPECT_EQ(LoadBE32(vmg.data() + 0xC0), 77u);
    EXPECT_EQ(LoadBE32(vmg.data() + kBlock + 16), 20u);  // set 1 after IFO 10 and BUP 10
}

TEST(DvdVideo, LyingTitleCountsAndShortFilesEndCleanly) {
    // A count of 65535 claims a table of 8 + 65535 * 12 = 786428 bytes, far beyond the ten-block
    // manager. The one-block manager ends before the table's sector even begins.
    for (const Folder& f :
         {Folder{.titleCount = 65535}, Folder{.titleCount = 65535, .vmgBlocks = 1}}) {
        DvdFolder folder(f);
        Prepared p = Prepare(folder.Tree());
        // The sum is the manager's IFO and BUP, its 200-block VOB and the set's 20-block IFO: 240
        // for ten blocks, 222 for one.
        EXPECT_EQ(p.starts.at("VTS_01_0.VOB"), 2 * f.vmgBlocks + 220) << f.vmgBlocks;
    }
}

// Title sets are known by the number in their names, in any case; IFO, VOB and BUP files of
// other names are named as unpatched. The manager (3 blocks) lists one title of each set in
// `titleSets`; set IFOs take 2 blocks, VOBs 10.
TEST(DvdVideo, TitleSetsArePatchedByTheNumberInTheirNames) {
    // Without BUPs or menus the sums are short: set 1 starts after the manager at 3, and set 3
    // after the 2 + 10 blocks of set 1, at 15. Swapping the titles to {3, 1} swaps the expected
    // starts, so an entry is resolved by its set number and not by its position.
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<uint8_t> titleSets;
        std::vector<uint32_t> setStarts;  // expected in the manager's title entries
        std::vector<std::string> unpatched;
    } const cases[] = {
        {"sets 1 and 3",
         {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_03_0.IFO", "VTS_03_1.VOB"},
         {1, 3},
         {3, 15},
         {}},
        {"lower-case names",
         {"video_ts.ifo", "vts_01_0.ifo", "vts_01_1.vob", "vts_03_0.ifo", "vts_03_1.vob"},
         {3, 1},
         {15, 3},
         {}},
        {"stray sets beside set 1",
         {"A.IFO", "VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_100_0.IFO",
          "VTS_100_1.VOB"},
         {1},
         {3},
         {"A.IFO", "VTS_100_0.IFO", "VTS_100_1.VOB"}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        auto tree = MakeTree();
        FS_Node* videoTs = AddFolder(tree.get(), nullptr, "VIDEO_TS");
        for (const std::string& name : c.names) {
            const bool manager = name == "VIDEO_TS.IFO" || name == "video_ts.ifo";
            const bool ifo = name.ends_with(".IFO") || name.ends_with(".ifo");
            // Three kinds of file, three sizes; buffers start as zeros, and just the manager gets
            // fields written into it below.
            std::vector<uint8_t> bytes(size_t{manager ? 3u : ifo ? 2u : 10u} * kBlock);
            if (manager) {
                StoreBE32(bytes.data() + 0xC4, 1);
                StoreBE16(bytes.data() + kBlock, static_cast<uint16_t>(c.titleSets.size()));
                for (size_t i = 0; i < c.titleSets.size(); ++i) {
                    bytes[kBlock + 8 + i * 12 + 6] = c.titleSets[i];
                    StoreBE32(bytes.data() + kBlock + 8 + i * 12 + 8, 999);
                }
            }
            const std::string text(bytes.begin(), bytes.end());
            AddFile(tree.get(), videoTs, dir.WriteFile(name, text).string(), name.c_str());
        }
        Prepared p = Prepare(tree.get());
        const auto copies = p.gen->PatchedCopies();
        ASSERT_FALSE(copies.empty()) << c.what;
        // The manager's copy is the last in the list, however many title sets come before it.
        const auto vmg = Read(copies.back());
        ASSERT_EQ(vmg.size(), 3u * kBlock) << c.what;
        for (size_t i = 0; i < c.setStarts.size(); ++i)
            EXPECT_EQ(LoadBE32(vmg.data() + kBlock + 8 + i * 12 + 8), c.setStarts[i])
                << c.what << " title " << i + 1;
        EXPECT_EQ(p.gen->UnpatchedDvdFiles(), c.unpatched) << c.what;
    }
}

// A field is four bytes long, so in a file of 8 bytes offset 4 is the last that fits and 5 is
// already outside.
struct FieldCase {
    const char* what;
    size_t size;
    uint64_t offset;
    bool inside;
};

TEST(IfoPatch, FieldsOutsideTheFileAreNeitherReadNorWritten) {
    const FieldCase cases[] = {
        {"inside", 8, 4, true},          {"at the end", 8, 5, false},
        {"past the end", 8, 100, false}, {"huge offset", 8, UINT64_MAX - 2, false},
        {"empty file", 0, 0, false},
    };
    // The huge offset guards against a wrapped sum: UINT64_MAX - 2 plus 4 becomes 1, which a plain
    // comparison of offset + 4 with the size would accept.
    for (const FieldCase& c : cases) {
        std::vector<uint8_t> bytes(c.size, 0);
        EXPECT_EQ(dvdvideo::ReadField(bytes, c.offset).has_value(), c.inside) << c.what;
        EXPECT_EQ(dvdvideo::PatchField(bytes, c.offset, 7), c.inside) << c.what;
    }
}

TEST(IfoPatch, TitleTableBeyondTheFileIsIgnored) {
    // 0xC8 bytes are just enough for the fields at 0xC0 and 0xC4. The table's sector lies far
    // outside, yet the menu field is still patched, and that change makes the result true.
    std::vector<uint8_t> vmg(0xC8, 0);
    StoreBE32(vmg.data() + 0xC4, 0xFFFFFFFF);
    const uint32_t starts[] = {5};
    EXPECT_TRUE(dvdvideo::PatchVideoManager(vmg, 3u, starts));
    EXPECT_EQ(LoadBE32(vmg.data() + 0xC0), 3u);
    // Too short for even the first field: the call reports no change and leaves the bytes as they
    // were.
    std::vector<uint8_t> shortFile(100, 0xFF);
    EXPECT_FALSE(dvdvideo::PatchVideoManager(shortFile, 3u, starts));
    EXPECT_EQ(shortFile, std::vector<uint8_t>(100, 0xFF));
}

}  // namespace
