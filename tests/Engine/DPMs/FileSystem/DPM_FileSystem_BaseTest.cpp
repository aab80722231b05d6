/*
 * Plans small trees of real files, streams their data area and compares it byte for byte with an
 * image put together from the same contents. PrepareAll fixes the blocks each fork gets;
 * NextBlocks or GetBlockFromFiles then reads the sources, so a test that changes a file does so
 * between these steps or between two requests. Whatever happens to a source, its planned blocks
 * keep their place, and the difference is told in SourceProblems and SourceResult. The first
 * fixture has forks of a few blocks with exact padding; the second has twelve larger files, to
 * compare big requests with small ones.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_Tree.h"
#include "TestGenerator.h"
#include "tests/Platform/Files/AppleDoubleBuilder.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::DataAreaGenerator;

// The bytes repeat after 251, which does not divide 2048, so neighbouring blocks of a fork differ
// and a swapped or repeated block shows. The seed shifts the sequence, which tells the files
// apart.
std::string Pattern(size_t bytes, uint8_t seed) {
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) {
        out[i] = char((i * 7 + seed) % 251 + 1);  // never 0, so padding shows
    }
    return out;
}

std::string Zeros(size_t bytes) {
    return std::string(bytes, '\0');
}

// The whole image, asked for `blocks` 2048-byte blocks at a time.
std::string StreamAll(DPM_FileSystem_Base& gen, uint32_t blocks) {
    std::string image;
    // PrepareAll must have run, because the block size that sizes this buffer is 0 until then.
    std::vector<char> buffer(size_t(blocks) * gen.BlockSize());
    for (;;) {
        // Starts nonzero so that the loop ends only when NextBlocks itself writes 0.
        uint32_t delivered = 99;
        EXPECT_EQ(gen.NextBlocks(buffer.data(), uint32_t(buffer.size()), blocks, &delivered), 0);
        if (delivered == 0) {
            return image;
        }
        image.append(buffer.data(), size_t(delivered) * gen.BlockSize());
    }
}

// The file `name` of `folder` as an item of `tree`.
void AddFile(FS_Tree& tree, const fs::path& folder, const std::string& name) {
    const std::string path = (folder / name).string();
    auto* node = new FS_Node(path.c_str(), name.c_str(), nullptr, false);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(tree.Add(node, nullptr), 0);
}

// A folder of source files and a tree over them, with the forks of file a (5,000 data bytes,
// 300 resource bytes) and file b (3,000 data bytes).
class GeneratorStreaming : public testing::Test {
  protected:
    void SetUp() override {
        aData_ = Pattern(5000, 1);
        aRsrc_ = Pattern(300, 2);
        bData_ = Pattern(3000, 3);
        dir_.WriteFile("a", aData_);
        // The companion is not added to the tree as a file of its own. Its 300 bytes come out as
        // the resource fork of a.
        dir_.WriteFile("._a", testsupport::MakeAppleDouble(aRsrc_, 0, 0, 0));
        dir_.WriteFile("b", bData_);
        AddSource("a");
        AddSource("b");
    }

    void AddSource(const char* name) { AddFile(tree_, dir_.Path(), name); }

    // Six blocks in all: one for a's resource fork (300 + 1748), three for a's data (5000 + 1144 =
    // 6144) and two for b's data (3000 + 1096 = 4096). Each fork starts on a block boundary, and a
    // file's resource fork comes before its data.
    std::string ExpectedImage() const {
        return aRsrc_ + Zeros(1748) + aData_ + Zeros(1144) + bData_ + Zeros(1096);
    }

    testsupport::TempDir dir_;
    FS_Tree tree_;
    std::string aData_, aRsrc_, bData_;
    engine::ScopedDiagSink quiet_{nullptr};
};

TEST_F(GeneratorStreaming, ForksArePaddedToWholeBlocks) {
    DataAreaGenerator gen(&tree_, 0);
    // A size of 0 leaves the choice to the generator, which writes the size it took back into the
    // variable.
    uint16_t blockSize = 0;
    ASSERT_EQ(gen.PrepareAll(&blockSize, nullptr, nullptr), 6u);
    EXPECT_EQ(blockSize, 2048);

    std::vector<char> block(2048);
    uint32_t delivered = 0;
    const std::vector<std::string> expected = {aRsrc_ + Zeros(1748), aData_.substr(0, 2048),
                                               aData_.substr(2048, 2048),
                                               aData_.substr(4096) + Zeros(1144)};
    for (const std::string& want : expected) {
        ASSERT_EQ(gen.NextBlocks(block.data(), 2048, 1, &delivered), 0);
        ASSERT_EQ(delivered, 1u);
        EXPECT_EQ(std::string(block.data(), 2048), want);
    }
    // The four requests above used up file a, so streaming from here gives only b's two blocks.
    // This also shows that a generator carries on from where the last request ended.
    EXPECT_EQ(StreamAll(gen, 1), bData_ + Zeros(1096));
    EXPECT_EQ(gen.SourceResult(), 0);
    EXPECT_TRUE(gen.SourceProblems().empty());
}

TEST_F(GeneratorStreaming, Mode2BlocksCarryTheSectorsAtBytes8To2055) {
    // Three blocks a request, and four (the last request then gets two).
    for (uint32_t perRequest : {3u, 4u}) {
        DataAreaGenerator gen(&tree_, 0);
        uint16_t blockSize = 2336;
        // The larger block changes only the wrapping: the count stays at 6, as each block still
        // carries 2048 bytes of file data. 8 + 2048 + 280 makes 2336.
        ASSERT_EQ(gen.PrepareAll(&blockSize, nullptr, nullptr), 6u);
        const std::string image = StreamAll(gen, perRequest);
        ASSERT_EQ(image.size(), 6u * 2336);
        const std::string sectors = ExpectedImage();
        for (size_t i = 0; i < 6; ++i) {
            const std::string block = image.substr(i * 2336, 2336);
            EXPECT_EQ(block.substr(0, 8), Zeros(8)) << i;
            EXPECT_EQ(block.substr(8, 2048), sectors.substr(i * 2048, 2048)) << i;
            EXPECT_EQ(block.substr(2056), Zeros(280)) << i;
        }
    }
}

TEST_F(GeneratorStreaming, OtherBlockSizesAreRefused) {
    DataAreaGenerator gen(&tree_, 0);
    uint16_t blockSize = 2352;
    // A refused size is told by a count of 0, the same answer an empty tree gives.
    EXPECT_EQ(gen.PrepareAll(&blockSize, nullptr, nullptr), 0u);
}

TEST_F(GeneratorStreaming, RequestsOfAnySizeJoinUp) {
    // Requests that end inside a fork or inside its padding continue where they stopped.
    for (uint32_t size : {1u, 299u, 1000u, 2048u, 3001u, 12288u}) {
        DataAreaGenerator gen(&tree_, 0);
        ASSERT_EQ(gen.PrepareAll(nullptr, nullptr, nullptr), 6u);
        std::string image;
        std::vector<char> buffer(size);
        uint32_t delivered = 0;
        int result = 0;
        // This call counts bytes, not blocks. It answers 0 while there is data, and the request
        // that meets the end answers kFileDataRanOut.
        while ((result = gen.GetBlockFromFiles(&gen.Table(), buffer.data(), size, &delivered)) ==
               0) {
            image.append(buffer.data(), delivered);
        }
        EXPECT_EQ(result, engine_error::kFileDataRanOut) << size;
        // The request that ran out may still have brought bytes. With requests of 1000, twelve
        // give 12,000 of the 12,288 bytes and the last one brings the remaining 288, which would
        // be lost without this line.
        image.append(buffer.data(), delivered);
        EXPECT_EQ(image, ExpectedImage()) << size;
    }
}

TEST_F(GeneratorStreaming, EmptyTableRunsOutAtOnce) {
    FS_Tree empty;
    DataAreaGenerator gen(&empty, 0);
    EXPECT_EQ(gen.PrepareAll(nullptr, nullptr, nullptr), 0u);
    // The buffer and the count start with values the call would not produce, so the checks show
    // that the count is set to 0 and the buffer is left alone.
    std::vector<char> buffer(2048, 'x');
    uint32_t delivered = 99;
    EXPECT_EQ(gen.GetBlockFromFiles(&gen.Table(), buffer.data(), 2048, &delivered),
              engine_error::kFileDataRanOut);
    EXPECT_EQ(delivered, 0u);
    EXPECT_EQ(std::string(buffer.data(), 2048), std::string(2048, 'x'));
}

TEST_F(GeneratorStreaming, NullArgumentsAreRefused) {
    DataAreaGenerator gen(&tree_, 0);
    ASSERT_EQ(gen.PrepareAll(nullptr, nullptr, nullptr), 6u);
    char buffer[16];
    uint32_t delivered = 0;
    EXPECT_EQ(gen.GetBlockFromFiles(nullptr, buffer, 16, &delivered), engine_error::kBadArgument);
    EXPECT_EQ(gen.GetBlockFromFiles(&gen.Table(), nullptr, 16, &delivered),
              engine_error::kBadArgument);
    EXPECT_EQ(gen.GetBlockFromFiles(&gen.Table(), buffer, 16, nullptr), engine_error::kBadArgument);
}

TEST_F(GeneratorStreaming, DeletedFileGivesZerosAndIsReported) {
    DataAreaGenerator gen(&tree_, 0);
    ASSERT_EQ(gen.PrepareAll(nullptr, nullptr, nullptr), 6u);
    // Both go after planning: the file that holds the data fork and the companion that holds the
    // resource fork.
    fs::remove(dir_.Path() / "a");
    fs::remove(dir_.Path() / "._a");

    // Zeros fill the one block of the resource fork and the three of the data fork, so b still
    // starts at its planned place.
    EXPECT_EQ(StreamAll(gen, 4), Zeros(2048 + 6144) + bData_ + Zeros(1096));
    EXPECT_EQ(gen.SourceResult(), engine_error::kSourceFileNotFound);
    // Each fork is a problem of its own, in stream order: the resource fork first, then the data.
    // Both name the path of a, not that of the companion.
    ASSERT_EQ(gen.SourceProblems().size(), 2u);
    const FS_SourceProblem& rsrc = gen.SourceProblems()[0];
    EXPECT_EQ(rsrc.path, (dir_.Path() / "a").string());
    EXPECT_TRUE(rsrc.resourceFork);
    EXPECT_EQ(rsrc.kind, FS_SourceProblemKind::kMissing);
    EXPECT_FALSE(gen.SourceProblems()[1].resourceFork);
    EXPECT_EQ(gen.SourceProblems()[1].plannedBytes, 5000u);
}

TEST_F(GeneratorStreaming, ChangedFilesKeepTheirPlannedBlocks) {
    DataAreaGenerator gen(&tree_, 0);
    ASSERT_EQ(gen.PrepareAll(nullptr, nullptr, nullptr), 6u);
    dir_.WriteFile("a", aData_ + Pattern(9000, 9));  // grew by more than its padding
    dir_.WriteFile("b", bData_.substr(0, 100));      // shrank

    // File a had already grown when its fork was opened, so the 1144 bytes that would be padding
    // hold the start of the new data, and the rest of it is left out. File b gives its 100 bytes
    // and then zeros up to its two blocks (100 + 3996 = 4096).
    EXPECT_EQ(StreamAll(gen, 2), aRsrc_ + Zeros(1748) + aData_ + Pattern(9000, 9).substr(0, 1144) +
                                     bData_.substr(0, 100) + Zeros(3996));
    ASSERT_EQ(gen.SourceProblems().size(), 2u);
    EXPECT_EQ(gen.SourceProblems()[0].kind, FS_SourceProblemKind::kGrew);
    EXPECT_EQ(gen.SourceProblems()[0].actualBytes, 14000u);
    EXPECT_EQ(gen.SourceProblems()[1].kind, FS_SourceProblemKind::kShrank);
    EXPECT_EQ(gen.SourceProblems()[1].actualBytes, 100u);
}

// A file still being written grows after its fork was opened, between two requests: the disc
// holds it as planned, and the growth is told as it is for a file that grew before.
TEST_F(GeneratorStreaming, AFileThatGrowsWhileItIsStreamedIsToldAndKeptToItsBlocks) {
    const struct {
        const char* what;
        size_t bytes;
        size_t grownBy;
    } cases[] = {
        {"ending inside its last block", 5000, 40'000},
        {"ending on a block boundary", 6144, 40'000},
        {"growing only into its padding", 5000, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string data = Pattern(c.bytes, 4);
        dir_.WriteFile("c", data);
        FS_Tree tree;
        AddFile(tree, dir_.Path(), "c");
        DataAreaGenerator gen(&tree, 0);
        // Rounds up to whole blocks. Both 5000 and 6144 bytes give 3, with 1144 bytes of padding
        // for the first and none for the second.
        const uint32_t blocks = uint32_t((c.bytes + 2047) / 2048);
        ASSERT_EQ(gen.PrepareAll(nullptr, nullptr, nullptr), blocks);
        std::vector<char> first(2048);
        uint32_t delivered = 0;
        // The first block makes the generator open the fork, so the bytes appended next arrive
        // while it is being read.
        ASSERT_EQ(gen.NextBlocks(first.data(), 2048, 1, &delivered), 0);
        std::ofstream(dir_.Path() / "c", std::ios::app) << Pattern(c.grownBy, 9);

        const std::string image = std::string(first.data(), 2048) + StreamAll(gen, 1);
        // The padding stays zero here even though the file now has bytes for it. Growth fills the
        // padding only when it was there before the fork was opened, as in
        // ChangedFilesKeepTheirPlannedBlocks.
        EXPECT_EQ(image, data + Zeros(size_t(blocks) * 2048 - c.bytes));
        // The same code stands for every kind of source problem, growth included; the kind in
        // SourceProblems tells them apart.
        EXPECT_EQ(gen.SourceResult(), engine_error::kSourceFileNotFound);
        ASSERT_EQ(gen.SourceProblems().size(), 1u);
        EXPECT_EQ(gen.SourceProblems()[0].kind, FS_SourceProblemKind::kGrew);
        EXPECT_EQ(gen.SourceProblems()[0].plannedBytes, c.bytes);
        EXPECT_EQ(gen.SourceProblems()[0].actualBytes, c.bytes + c.grownBy);
    }
}

// A file cut while it is streamed shrank, as one cut before: zeros for its missing bytes, and
// told as shrunk with its length now, never as a read that failed.
TEST_F(GeneratorStreaming, AFileThatShrinksWhileItIsStreamedIsToldAsShrunk) {
    const std::string data = Pattern(40'000, 4);
    dir_.WriteFile("c", data);
    FS_Tree tree;
    AddFile(tree, dir_.Path(), "c");
    DataAreaGenerator gen(&tree, 0);
    const uint32_t blocks = uint32_t((data.size() + 2047) / 2048);
    ASSERT_EQ(gen.PrepareAll(nullptr, nullptr, nullptr), blocks);
    std::vector<char> first(2048);
    uint32_t delivered = 0;
    ASSERT_EQ(gen.NextBlocks(first.data(), 2048, 1, &delivered), 0);
    // The cut falls in the second block, which then holds 952 file bytes (3000 - 2048) and zeros
    // after them. The planned 20 blocks are still delivered.
    std::filesystem::resize_file(dir_.Path() / "c", 3000);

    const std::string image = std::string(first.data(), 2048) + StreamAll(gen, 1);
    EXPECT_EQ(image.size(), size_t(blocks) * 2048);
    EXPECT_EQ(image.substr(0, 3000), data.substr(0, 3000));
    EXPECT_EQ(image.substr(3000), Zeros(size_t(blocks) * 2048 - 3000));
    ASSERT_EQ(gen.SourceProblems().size(), 1u);
    EXPECT_EQ(gen.SourceProblems()[0].kind, FS_SourceProblemKind::kShrank);
    EXPECT_EQ(gen.SourceProblems()[0].plannedBytes, data.size());
    EXPECT_EQ(gen.SourceProblems()[0].actualBytes, 3000u);
}

TEST_F(GeneratorStreaming, LocationsStayAfterStreaming) {
    // The second argument is the block address where the data area starts. From 500, a's resource
    // fork takes block 500, its data takes 501 to 503, and b's data begins at 504.
    DataAreaGenerator gen(&tree_, 500);
    ASSERT_EQ(gen.PrepareAll(nullptr, nullptr, nullptr), 6u);
    StreamAll(gen, 6);
    FS_FileLocList* list = nullptr;
    ASSERT_EQ(gen.GetFileLocList(&list), 0);
    ASSERT_EQ(list->count, 2u);
    EXPECT_EQ(list->Entries()[0].rsrcLBA, 500u);
    EXPECT_EQ(list->Entries()[0].dataLBA, 501u);
    EXPECT_EQ(list->Entries()[1].dataLBA, 504u);
    // The list is handed over to the caller, who releases it with free.
    std::free(list);
    EXPECT_EQ(gen.GetFileLocList(nullptr), engine_error::kBadArgument);
}

// Counts the entries of /proc/self/fd, so it works on Linux only. The iterator's own descriptor is
// in every count, which does no harm as long as two counts are compared with each other.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST_F(GeneratorStreaming, DestroyingMidStreamClosesTheOpenFork) {
    const size_t before = OpenDescriptors();
    {
        DataAreaGenerator gen(&tree_, 0);
        ASSERT_EQ(gen.PrepareAll(nullptr, nullptr, nullptr), 6u);
        std::vector<char> buffer(3 * 2048);
        uint32_t delivered = 0;
        // Two blocks take the whole resource fork and the first of the three data blocks, which
        // leaves the data fork open when the generator goes out of scope.
        ASSERT_EQ(gen.NextBlocks(buffer.data(), uint32_t(buffer.size()), 2, &delivered),
                  0);  // inside a's data
        EXPECT_GT(OpenDescriptors(), before);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// Twelve files in table order, of 20 to 42 KB or of 300 to 707 KB: a request for the whole
// image holds every fork, which are then opened and read side by side, the long ones cut into
// pieces read side by side too; one block at a time reads them in turn.
struct ForkSizes {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char* name;
    // File i holds first + i * step bytes: the last one, i = 11, has 20,000 + 22,000 = 42,000 in
    // the short set and 300,000 + 407,000 = 707,000 in the long one.
    size_t first;
    size_t step;
};

class SideBySideReading : public testing::TestWithParam<ForkSizes> {
  protected:
    static constexpr size_t kFiles = 12;
    // The long files add up to 6,042,000 bytes, which is fewer than 3000 blocks even with padding,
    // so one request of this size takes in everything.
    static constexpr uint32_t kWholeImage = 4000;  // blocks: more than the image has

    void SetUp() override {
        for (size_t i = 0; i < kFiles; ++i) {
            // The index is the seed, so each file starts with a different byte and data put at
            // another file's place is noticed.
            contents_.push_back(Pattern(GetParam().first + i * GetParam().step, uint8_t(i)));
            dir_.WriteFile(Name(i), contents_[i]);
            AddFile(tree_, dir_.Path(), Name(i));
        }
    }

    // Counting from 100 gives every name three digits, so the order by name is also the order by
    // index. With plain numbers f10 would sort before f2.
    static std::string Name(size_t i) { return "f" + std::to_string(100 + i); }
    fs::path PathOf(size_t i) const { return dir_.Path() / Name(i); }

    // The image as it should come when file i holds `now[i]` (its planned blocks kept).
    std::string ExpectedImage(const std::vector<std::string>& now) const {
        std::string image;
        for (size_t i = 0; i < kFiles; ++i) {
            // The room comes from the planned content, not from the present one. A file of 20,000
            // bytes has 20,480 bytes of room: grown to 25,000 it fills them and loses the rest,
            // and cut to 1000 it is followed by 19,480 zeros.
            const size_t padded = (contents_[i].size() + 2047) / 2048 * 2048;
            const std::string bytes = now[i].substr(0, padded);
            image += bytes + Zeros(padded - bytes.size());
        }
        return image;
    }

    testsupport::TempDir dir_;
    FS_Tree tree_;
    std::vector<std::string> contents_;
    engine::ScopedDiagSink quiet_{nullptr};
};

// Files that cannot be opened or changed after the layout come out where they would if every
// file were read in turn: zeros or cut at the same place of the image, the same problem with
// the same error, in stream order, whatever the size of the requests.
TEST_P(SideBySideReading, ProblemsComeWhereTheyWouldReadingInTurn) {
    constexpr size_t kChanged[] = {3, 8};  // two in one request, in stream order
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::function<std::string(const std::string&)> now;  // from what the file held
        FS_SourceProblemKind kind;
        // The errno the problem must carry; 0 where only the length differs from the plan.
        int error;
        std::function<uint64_t(const std::string&)> actual;
    } cases[] = {
        {"removed", [](const fs::path& p) { fs::remove(p); },
         [](const std::string&) { return std::string(); }, FS_SourceProblemKind::kMissing, ENOENT,
         [](const std::string&) { return uint64_t(0); }},
        {"replaced by a folder",
         [](const fs::path& p) {
             // Linux opens a folder for reading and fails only at the read, with EISDIR. The
             // result must still be a missing file, although something of that name exists.
             fs::remove(p);
             fs::create_directory(p);
         },
         [](const std::string&) { return std::string(); }, FS_SourceProblemKind::kMissing, EISDIR,
         [](const std::string&) { return uint64_t(0); }},
        {"replaced by a link to nothing",
         [](const fs::path& p) {
             fs::remove(p);
             // The link itself exists but its target does not, so opening it fails with ENOENT,
             // just as for a removed file.
             fs::create_symlink(p.parent_path() / "nowhere", p);
         },
         [](const std::string&) { return std::string(); }, FS_SourceProblemKind::kMissing, ENOENT,
         [](const std::string&) { return uint64_t(0); }},
        {"replaced by a named pipe",
         [](const fs::path& p) {
             fs::remove(p);
             // Nothing ever writes to this pipe, so a plain blocking open for reading would hang
             // the test. It has to come out as a file shrunk to 0 bytes, with no error.
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         [](const std::string&) { return std::string(); }, FS_SourceProblemKind::kShrank, 0,
         [](const std::string&) { return uint64_t(0); }},
        {"shrank", [](const fs::path& p) { fs::resize_file(p, 1000); },
         [](const std::string& was) { return was.substr(0, 1000); }, FS_SourceProblemKind::kShrank,
         0, [](const std::string&) { return uint64_t(1000); }},
        {"shrank to half", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2 + 1); },
         [](const std::string& was) { return was.substr(0, was.size() / 2 + 1); },
         FS_SourceProblemKind::kShrank, 0,
         [](const std::string& was) { return uint64_t(was.size() / 2 + 1); }},
        {"grew", [](const fs::path& p) { std::ofstream(p, std::ios::app) << Pattern(5000, 77); },
         [](const std::string& was) { return was + Pattern(5000, 77); },
         FS_SourceProblemKind::kGrew, 0,
         [](const std::string& was) { return uint64_t(was.size() + 5000); }},
    };
    for (const auto& c : cases) {
        std::vector<std::string> now = contents_;
        for (size_t i : kChanged) {
            now[i] = c.now(contents_[i]);
        }
        // One block at a time is the reading in turn that the others must match. 256 blocks hold
        // the whole short set but only part of the long one, so that size also ends requests
        // inside a long file.
        for (const uint32_t blocks : {1u, 7u, 256u, kWholeImage}) {
            SCOPED_TRACE(std::string(c.what) + ", requests of " + std::to_string(blocks));
            DataAreaGenerator gen(&tree_, 0);
            ASSERT_GT(gen.PrepareAll(nullptr, nullptr, nullptr), 0u);
            for (size_t i : kChanged) {
                // Must come after PrepareAll: a file changed earlier would be planned with its new
                // size and give no problem.
                c.change(PathOf(i));
            }
            EXPECT_EQ(StreamAll(gen, blocks), ExpectedImage(now));
            EXPECT_EQ(gen.SourceResult(), engine_error::kSourceFileNotFound);
            // Exactly two, even when a small request size spreads a file over many requests: a
            // problem is told once for a fork, not once for each request.
            ASSERT_EQ(gen.SourceProblems().size(), 2u);
            for (size_t k = 0; k < 2; ++k) {
                const FS_SourceProblem& problem = gen.SourceProblems()[k];
                const size_t i = kChanged[k];
                EXPECT_EQ(problem.path, PathOf(i).string());
                EXPECT_FALSE(problem.resourceFork);
                EXPECT_EQ(problem.kind, c.kind);
                EXPECT_EQ(problem.error, c.error);
                EXPECT_EQ(problem.plannedBytes, contents_[i].size());
                EXPECT_EQ(problem.actualBytes, c.actual(contents_[i]));
            }
            for (size_t i : kChanged) {  // back as laid out
                // Whatever took the file's place has to go before it is written again. Otherwise
                // the write would meet the folder, wait on the pipe or create the link's target.
                fs::remove_all(PathOf(i));
                dir_.WriteFile(Name(i), contents_[i]);
            }
        }
    }
}

TEST_P(SideBySideReading, UnchangedFilesStreamAlikeInAnyRequestSize) {
    // Runs from strictly one block at a time to everything in one request, with a new generator
    // each time because a generator streams only forward.
    for (const uint32_t blocks : {1u, 3u, 16u, 256u, kWholeImage}) {
        DataAreaGenerator gen(&tree_, 0);
        ASSERT_GT(gen.PrepareAll(nullptr, nullptr, nullptr), 0u);
        EXPECT_EQ(StreamAll(gen, blocks), ExpectedImage(contents_)) << blocks;
        EXPECT_TRUE(gen.SourceProblems().empty()) << blocks;
    }
}

// A generator left inside a file after a request read side by side holds that file only, and
// closes it when destroyed: no descriptor of the forks read side by side stays open.
TEST_P(SideBySideReading, DestroyedMidStreamLeavesNoDescriptorOpen) {
    const size_t before = OpenDescriptors();
    {
        DataAreaGenerator gen(&tree_, 0);
        ASSERT_GT(gen.PrepareAll(nullptr, nullptr, nullptr), 0u);
        std::vector<char> buffer(64 * 2048);
        uint32_t delivered = 0;
        ASSERT_EQ(gen.NextBlocks(buffer.data(), uint32_t(buffer.size()), 64, &delivered), 0);
        // In the short set the first five files take 10 + 11 + 12 + 13 + 14 = 60 blocks, so the
        // request ends four blocks into the sixth. In the long set it ends inside the first file,
        // which has 147.
        ASSERT_EQ(delivered, 64u);  // ends inside a file
        // Exactly one more: the file the request stopped in. Forks that were read to their end
        // must be closed already, before the generator is destroyed.
        EXPECT_EQ(OpenDescriptors(), before + 1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(Forks, SideBySideReading,
                         testing::Values(ForkSizes{"Short", 20000, 2000},
                                         ForkSizes{"Long", 300000, 37000}),
                         [](const testing::TestParamInfo<ForkSizes>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
