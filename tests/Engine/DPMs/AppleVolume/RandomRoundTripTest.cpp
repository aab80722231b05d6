// Random folder trees imaged by imagetool in every Mac and UDF format and read back by
// independent readers: every file's data (and resource fork, where the format keeps it)
// and every folder must come back. Names may change (lengths, character sets, clashes), so
// items are compared as collections of contents.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Platform/Files/AppleDoubleBuilder.h"
#include "tests/support/Pattern.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;
using testsupport::ReadFile;

constexpr uint32_t kSeeds = 6;  // QM_RANDOM_SEEDS asks for more, for runs by hand
// The number of attempts; names that are refused make the tree smaller.
constexpr uint32_t kItems = 120;
// hfsutils refuse volumes under 800 KB.
constexpr size_t kPadBytes = 900000;

// What the readers must find: data forks, resource forks and the number of folders.
struct Expected {
    // Multisets, because contents repeat: two empty files must come back as two entries.
    std::multiset<std::string> data;
    std::multiset<std::string> rsrc;
    size_t folders = 0;
};

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
// UTF-8 would be where char is signed.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Builds the whole tree in its constructor and records in the same steps what the readers have to
// find, so the files on disk and the expectation stay together.
class RandomTree {
  public:
    // The root can be picked as a parent but is not counted in `folders`, which covers only what
    // lies below it.
    RandomTree(uint32_t seed, const fs::path& root) : rng_(seed), root_(root) {
        fs::create_directories(root);
        folders_.push_back(root);
        for (uint32_t i = 0; i < kItems; ++i)
            AddItem();
        // Written without asking Free(): no piece of a random name contains a 'p', so no item can
        // already be called pad.bin. Its bytes count among the expected data like any other
        // file's.
        Write(root / "pad.bin", testsupport::Pattern(kPadBytes, seed));
    }
    const Expected& Wanted() const { return expected_; }

  private:
    std::string Name() {
        // The pieces mix plain text with multi-byte UTF-8, one of them a four-byte character that
        // takes two UTF-16 units, with control characters, and with the colon that separates
        // folders in HFS paths. The longest name is 5 * 40 = 200 bytes, so even with "._" in front
        // it stays below the usual limit of 255.
        static const std::vector<std::string> pieces = {"a",
                                                        "B",
                                                        "read me",
                                                        "\xC3\xBC",
                                                        "\xC3\xA9",
                                                        "\xE6\x97\xA5\xE6\x9C\xAC",
                                                        "\xF0\x9F\x98\x80",
                                                        "\x7F",
                                                        "\xE2\x80\x8B",
                                                        "\xC2\xA0",
                                                        ".",
                                                        "-",
                                                        "~",
                                                        ":",
                                                        "\t",
                                                        "x.txt",
                                                        std::string(40, 'x')};
        // One name in twenty is far beyond the 31 bytes HFS can hold, and repeats of it in
        // different folders are welcome.
        if (Pick(20) == 0)
            return std::string(200, 'L');
        std::string name;
        for (uint32_t n = 1 + Pick(5); n > 0; --n)
            name += pieces[Pick(uint32_t(pieces.size()))];
        // 7z spells names without a letter or digit its own way, and may give two the same.
        if (std::none_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c); }))
            name += 'n';
        // By now the name has a letter or digit in it, so it can be neither "." nor "..".
        return name;
    }
    // A folder's children never clash in ASCII case: the folder walk refuses such trees.
    bool Free(const fs::path& parent, const std::string& name) {
        // A successful call also claims the name. The "._" prefix is kept for the companions that
        // AddItem() writes, so an ordinary file can't be taken for one.
        return name.substr(0, 2) != "._" && taken_[parent].insert(Lower(name)).second;
    }
    void AddItem() {
        // One in three goes into the newest folder, so chains of folders grow deep.
        const fs::path parent = Pick(3) == 0 ? folders_.back() : folders_[Pick(folders_.size())];
        const std::string name = Name();
        // A refused item is dropped rather than drawn again. The length limit keeps chains of long
        // folder names from growing without bound.
        if (!Free(parent, name) || (parent / name).string().size() > 1500)
            return;
        if (Pick(5) == 0) {
            fs::create_directory(parent / name);
            folders_.push_back(parent / name);
            ++expected_.folders;
            return;
        }
        // Sizes on and around the 2048-byte sector, where rounding errors show, along with empty
        // and one-byte files.
        static const size_t sizes[] = {0, 1, 511, 2047, 2048, 2049, 4096, 65536};
        // A third of the files get any size below 70000, the rest one from the table.
        const size_t bytes = Pick(3) == 0 ? Pick(70000) : sizes[Pick(std::size(sizes))];
        Write(parent / name, testsupport::Pattern(bytes, rng_()));
        if (Pick(6) == 0) {
            // At least one byte, because HfsWalk() reports a resource fork only if its length is
            // not zero.
            const std::string rsrc = testsupport::Pattern(1 + Pick(5000), rng_());
            // The companion is not an item of its own: its fork is expected with the file it is
            // named after, so only `rsrc` grows and `data` does not.
            fs::path companion = parent / ("._" + name);
            std::ofstream(companion, std::ios::binary)
                << testsupport::MakeAppleDouble(rsrc, 0x54455854, 0x74747874, 0);
            expected_.rsrc.insert(rsrc);
        }
    }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the imaging tool reads it.
    void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        expected_.data.insert(bytes);
    }
    // Gives 0 to n - 1; n must not be 0. The modulo avoids the standard distributions, whose
    // results for the same seed differ between libraries.
    uint32_t Pick(size_t n) { return uint32_t(rng_() % n); }

    std::mt19937 rng_;
    fs::path root_;
    std::vector<fs::path> folders_;
    // Names in use per folder, in lower case.
    std::map<fs::path, std::set<std::string>> taken_;
    Expected expected_;
};

// Everything below `root` as the readers' extraction left it.
Expected Extracted(const fs::path& root) {
    Expected got;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // 7z writes a resource fork as a separate file with ":rsrc" after the name, so the suffix
        // decides which collection the content goes to.
        if (e.is_directory())
            ++got.folders;
        else if (e.path().string().ends_with(":rsrc"))
            got.rsrc.insert(ReadFile(e.path()));
        else
            got.data.insert(ReadFile(e.path()));
    }
    return got;
}

// hfsutils walk: folders end in ':' with -F, files are copied as MacBinary.
void HfsWalk(const std::vector<std::string>& env, const std::string& folder,
             const fs::path& scratch, Expected* got) {
    // `folder` always ends in ':', and so do the folder names in the listing, so plain joining
    // gives a valid path: ":" and "docs:" make ":docs:".
    const auto r = RunTool({"hls", "-1aF", folder}, env);
    ASSERT_EQ(r.exitCode, 0) << folder << r.errors;
    size_t from = 0;
    for (size_t end; (end = r.output.find('\n', from)) != std::string::npos; from = end + 1) {
        std::string name = r.output.substr(from, end - from);
        if (name.ends_with(":")) {
            ++got->folders;
            HfsWalk(env, folder + name, scratch, got);
            continue;
        }
        // With -F a trailing '*' marks an application and is not part of the name.
        if (name.ends_with("*"))
            name.pop_back();
        // The same scratch file serves every copy; removing it first means that what is read below
        // comes from this copy.
        fs::remove(scratch);
        ASSERT_EQ(RunTool({"hcopy", "-m", folder + name, scratch.string()}, env).exitCode, 0)
            << folder + name;
        const std::string mb = ReadFile(scratch);
        ASSERT_GE(mb.size(), 128u);
        const auto* h = reinterpret_cast<const uint8_t*>(mb.data());
        // In the 128-byte MacBinary header the length of the data fork is at 83 and that of the
        // resource fork at 87, both big-endian.
        const uint32_t dataBytes = byteorder::LoadBE32(h + 83);
        const uint32_t rsrcBytes = byteorder::LoadBE32(h + 87);
        got->data.insert(mb.substr(128, dataBytes));
        // The data fork is padded to a multiple of 128 before the resource fork starts. For 2049
        // bytes, (2049 + 127) / 128 * 128 = 2176, so the fork begins at 128 + 2176 = 2304.
        if (rsrcBytes != 0)
            got->rsrc.insert(mb.substr(128 + (size_t(dataBytes) + 127) / 128 * 128, rsrcBytes));
    }
}

class RandomRoundTrip : public testing::TestWithParam<const char*> {
  protected:
    // Builds the tree for `seed` and images it in the format under test. It replaces `tree_`, so
    // ExpectSame() always refers to the latest image and needs one to have been made.
    fs::path Image(uint32_t seed) {
        const fs::path src = dir_.Path() / ("src" + std::to_string(seed));
        tree_.emplace(RandomTree(seed, src));
        const fs::path image = dir_.Path() / ("image" + std::to_string(seed));
        const auto r = RunTool({isotest::ImagetoolPath().string(), "image", "--format", GetParam(),
                                "--title", "Random", src.string(), image.string()});
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        return image;
    }
    // `forks` is false for readers whose format is not expected to return resource forks.
    void ExpectSame(const Expected& got, bool forks) {
        const Expected& want = tree_->Wanted();
        EXPECT_EQ(got.folders, want.folders);
        // The sizes are compared first to tell lost files from changed ones. The contents go
        // through EXPECT_TRUE, since EXPECT_EQ would print the collections on failure.
        EXPECT_EQ(got.data.size(), want.data.size());
        EXPECT_TRUE(got.data == want.data);
        if (forks) {
            EXPECT_TRUE(got.rsrc == want.rsrc) << got.rsrc.size() << " of " << want.rsrc.size();
        }
    }

    testsupport::TempDir dir_;
    std::optional<RandomTree> tree_;
};

// A value of 50 in the variable runs seeds 1 to 50.
uint32_t Seeds() {
    const char* asked = std::getenv("QM_RANDOM_SEEDS");
    return asked ? uint32_t(std::strtoul(asked, nullptr, 10)) : kSeeds;
}

TEST_P(RandomRoundTrip, ReadersFindEveryItem) {
    const std::string format = GetParam();
    for (uint32_t seed = 1; seed <= Seeds(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", format " + format);
        const fs::path image = Image(seed);
        const fs::path out = dir_.Path() / ("out" + std::to_string(seed));
        if (format == "1") {
            // hfsutils remember the mounted volume in a file under HOME. A HOME of its own keeps
            // this test away from the user's state and from tests running at the same time.
            const std::vector<std::string> env = {"HOME=" + dir_.Path().string()};
            ASSERT_EQ(RunTool({"hmount", image.string(), "1"}, env).exitCode, 0);
            Expected got;
            HfsWalk(env, ":", dir_.Path() / "copy.bin", &got);
            RunTool({"humount"}, env);
            ExpectSame(got, true);
        } else if (format == "2") {
            // Two passes are needed: the first unpacks the partitions, the second opens the HFS
            // volume found among them.
            ASSERT_EQ(
                RunTool({"7z", "x", "-tAPM", "-y", "-o" + (out / "map").string(), image.string()})
                    .exitCode,
                0);
            fs::path volume;
            for (const auto& e : fs::recursive_directory_iterator(out / "map"))
                if (e.path().extension() == ".hfs")
                    volume = e.path();
            const auto r = RunTool(
                {"7z", "x", "-tHFS", "-y", "-o" + (out / "tree").string(), volume.string()});
            ASSERT_EQ(r.exitCode, 0) << r.output;
            // 7z puts the files in a folder named after the volume, which is the title given in
            // Image(). Starting below it keeps that folder out of the count.
            ExpectSame(Extracted(out / "tree" / "Random"), true);
        } else {
            const auto info = RunTool({"udfinfo", image.string()});
            ASSERT_EQ(info.exitCode, 0) << info.errors;
            // udfinfo counts the root directory too, hence the + 1. The newlines on both sides
            // keep 12 from matching inside 123.
            EXPECT_NE(
                info.output.find("\nnumdirs=" + std::to_string(tree_->Wanted().folders + 1) + "\n"),
                std::string::npos);
            const auto r = RunTool({"7z", "x", "-tUdf", "-y", "-o" + out.string(), image.string()});
            ASSERT_EQ(r.exitCode, 0) << r.output;
            ExpectSame(Extracted(out), false);
        }
    }
}

// The values go to --format as they are. Test names may hold only letters, digits and underscores,
// so they become Format1, Format16 and so on.
INSTANTIATE_TEST_SUITE_P(Formats, RandomRoundTrip, testing::Values("1", "2", "16", "32", "64"),
                         [](const auto& info) { return std::string("Format") + info.param; });

}  // namespace
