// A real DVD-Video title, encoded and authored at test time, laid out in the DVD-Video form
// and read back by lsdvd, isoinfo (the bridge volume), 7z and udfinfo.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/DPMs/UDF/DPM_UDF.h"
#include "Engine/FileTree/FS_Node.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/DPMs/UDF/UdfTestImage.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;
using testsupport::ReadFile;
using namespace udftest;

// Recurses depth first, passing the new folder node down as the parent; a null parent puts entries
// at the top of the tree. Files are added by their path on disk, so the folder has to outlive the
// reading of the image.
void AddFolderTree(FS_Tree* tree, FS_Node* parent, const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory())
            AddFolderTree(tree, AddFolder(tree, parent, name.c_str()), entry.path());
        else
            AddFile(tree, parent, entry.path().string(), name.c_str());
    }
}

class DvdTitle : public testing::Test {
  protected:
    // Runs once for the whole suite, since encoding and authoring are slow, and leaves its results
    // in static members. A failed ASSERT returns early and keeps the later pointers null, which
    // the deletes in TearDownTestSuite accept.
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        const fs::path movie = dir_->Path() / "movie.mpg";
        auto enc =
            RunTool({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                     "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i", "sine=frequency=440",
                     "-t", "2", "-target", "pal-dvd", "-y", movie.string()});
        ASSERT_EQ(enc.exitCode, 0) << enc.errors;
        const std::string root = (dir_->Path() / "root").string();
        // The order matters: the first run writes the title set, and the second, with -T, builds
        // the disc's VIDEO_TS manager from the title sets already there.
        for (auto args : {std::vector<std::string>{"dvdauthor", "-o", root, "-t", movie.string()},
                          std::vector<std::string>{"dvdauthor", "-o", root, "-T"}}) {
            auto r = RunTool(args, {"VIDEO_FORMAT=PAL"});
            ASSERT_EQ(r.exitCode, 0) << r.errors;
        }
        tree_ = new TreePtr(MakeTree("MYMOVIE"));
        AddFolderTree(tree_->get(), nullptr, root);
        image_ = new Image(Make(tree_->get(), DPM_UDF::kDVDVideo));
        ASSERT_GT(image_->total, 0u);
        // The stream is a temporary, closed at the end of this statement, so the image is complete
        // on disk before a tool opens it.
        std::ofstream(ImagePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(image_->bytes.data()),
                   static_cast<std::streamsize>(image_->bytes.size()));
    }
    static void TearDownTestSuite() {
        // Goes backwards through the dependencies: the image holds a generator made from the tree,
        // and the tree names files inside the folder.
        delete image_;
        delete tree_;
        delete dir_;
    }
    static fs::path ImagePath() { return dir_->Path() / "dvd.img"; }
    static fs::path Root() { return dir_->Path() / "root"; }

    static testsupport::TempDir* dir_;
    static TreePtr* tree_;
    static Image* image_;
};

testsupport::TempDir* DvdTitle::dir_ = nullptr;
TreePtr* DvdTitle::tree_ = nullptr;
Image* DvdTitle::image_ = nullptr;

TEST_F(DvdTitle, LsdvdListsTheTitleWithItsLength) {
    auto r = RunTool({"lsdvd", "-x", ImagePath().string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.output.find("Disc Title: MYMOVIE"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Title: 01, Length: 00:00:02"), std::string::npos) << r.output;
}

TEST_F(DvdTitle, BridgeExtentsAreTheUdfEntriesData) {
    const ReadVolume udf = ReadUdf(image_->bytes, 0);
    ASSERT_FALSE(udf.items.empty());
    for (bool joliet : {false, true}) {
        std::vector<std::string> argv = {"isoinfo", "-l", "-i", ImagePath().string()};
        if (joliet)
            argv.insert(argv.begin() + 1, "-J");
        auto r = RunTool(argv);
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        // Picks the extent and the name from the end of a listing line: "[    290 00]
        // VIDEO_TS.IFO;1" gives 290 and VIDEO_TS.IFO. The name is matched lazily so that the
        // version suffix falls into its own group.
        const std::regex line(R"(\[\s*(\d+) 00\]\s+(\S+?)(;1)?\s*$)");
        size_t files = 0;
        std::istringstream in(r.output);
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (!std::regex_search(l, m, line) || l[0] == 'd')
                continue;
            const std::string path = "/VIDEO_TS/" + m[2].str();
            ASSERT_EQ(udf.items.count(path), 1u) << path;
            EXPECT_EQ(udf.items.at(path).extents.at(0).first, std::stoul(m[1].str())) << path;
            ++files;
        }
        // Without this count the test would pass if the pattern matched no line at all.
        EXPECT_EQ(files, 5u) << r.output;
    }
}

TEST_F(DvdTitle, SevenZipGivesTheSourcesAndThePatchedCopies) {
    const fs::path out = dir_->Path() / "7z";
    auto r = RunTool({"7z", "x", "-tUdf", "-y", "-o" + out.string(), ImagePath().string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // What the generator streamed for each data sector: a source, or a patched copy.
    FS_FileLocList* list = nullptr;
    // The list is handed over to the caller, who releases it with std::free. Its nodes still
    // belong to the generator's side, so the paths are copied into the map first.
    ASSERT_EQ(image_->gen->GetFileLocList(&list), 0);
    std::map<uint32_t, std::string> streamed;
    for (uint32_t i = 0; i < list->count; ++i)
        streamed[list->Entries()[i].dataLBA] = list->Entries()[i].node->GetFullPathName();
    std::free(list);
    const ReadVolume udf = ReadUdf(image_->bytes, 0);
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), Root());
        const std::string got = ReadFile(out / relative);
        // Links the two views of one file: the UDF entry gives the first data sector, and the map
        // tells which file on disk was streamed there.
        const uint32_t sector = udf.items.at("/" + relative.string()).extents.at(0).first;
        ASSERT_EQ(streamed.count(sector), 1u) << relative;
        // The extracted bytes are compared with the streamed file because an IFO or BUP may have
        // been replaced by a patched copy. Those copies last as long as the generator in image_.
        // Other files must also equal what dvdauthor wrote.
        EXPECT_EQ(got, ReadFile(streamed.at(sector))) << relative;
        const std::string name = relative.filename().string();
        if (!name.ends_with(".IFO") && !name.ends_with(".BUP")) {
            EXPECT_EQ(got, ReadFile(entry.path())) << relative;
        }
        ++files;
    }
    EXPECT_EQ(files, 5u);
}

TEST_F(DvdTitle, UdfinfoSaysRevision102) {
    auto r = RunTool({"udfinfo", ImagePath().string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // The line breaks on both sides make the revision match as a whole line.
    EXPECT_NE(r.output.find("\nudfrev=1.02\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.errors, "");
}

}  // namespace
