// Folders a user burns as they come: every item reaches both trees of the image, or
// imagetool names the item it left out, says why and exits non-zero. Read back by xorriso,
// 7z and isoinfo.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Platform/Files/AppleDoubleBuilder.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;
using isotest::ToolResult;

// A failed ASSERT_NE returns from this helper only, so the failure is recorded but the calling
// case goes on building its tree. Parent folders are made first, which lets a case name a nested
// file in one call.
void Write(const fs::path& path, const std::string& bytes = "x") {
    fs::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The format must hold exactly one int conversion. The result is cut at 255 characters, well above
// the longest title built here.
std::string Numbered(const char* format, int i) {
    char name[256];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

// A chain of folders reached relative to its parent, so that its full path may pass PATH_MAX.
void DeepChain(const fs::path& top, int levels, const std::string& name) {
    // Each step works from the descriptor of the folder just made, because the full path soon
    // becomes too long for a call that takes a path.
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        ::mkdirat(fd, name.c_str(), 0755);
        // If mkdirat failed, this open fails too and gives -1. The parent is closed either way,
        // the loop stops, and the assertion after it reports the broken chain.
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    // The file is also created through the descriptor. With 40 levels of 120-character names its
    // path is over 4840 characters long, so opening it by path would fail.
    const int file = ::openat(fd, "deepest.txt", O_WRONLY | O_CREAT, 0644);
    ::close(file);
    ::close(fd);
}

struct ItemsCase {
    const char* name;
    // Builds the tree below src and returns the expected number of entries, not counting src
    // itself. A plain function pointer is enough because the lambdas in the table capture nothing.
    size_t (*make)(const fs::path& src);  // the files and folders every reader must find
    int exitCode;
    std::vector<std::string> messages;  // each must be on stderr
    // Stays at the end with a default so that the other cases can leave it out of their
    // initializers.
    bool unprivileged = false;          // permissions only hold for a user other than root
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures, where
// it would otherwise dump the raw bytes of the struct.
void PrintTo(const ItemsCase& c, std::ostream* os) {
    *os << c.name;
}

// Counts files and folders below dir, without dir itself and without descending into linked
// folders. An error turns the iterator into the end iterator, so an unreadable or absent tree
// gives a smaller count and a failed comparison instead of an exception.
size_t CountTree(const fs::path& dir) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::end(it); it.increment(ec))
        ++n;
    return n;
}

// Counts line ends, which matches the number of paths when a tool prints one path per line. Text
// after the last line end is not counted.
size_t CountLines(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

// The parameter pairs a case with the value for --format, so one test body serves both formats.
class FolderItems : public testing::TestWithParam<std::tuple<ItemsCase, const char*>> {
  protected:
    ToolResult Image(const fs::path& src, const fs::path& image, bool unprivileged) {
        std::vector<std::string> argv;
        // Root ignores file permissions, so a case that depends on them is run through setpriv
        // under another user and group, without supplementary groups. When the tests already run
        // as an ordinary user, no prefix is needed.
        if (unprivileged && ::geteuid() == 0) {
            argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            // The other user has to create out.iso in this folder, which the test's own user made.
            fs::permissions(dir_.Path(), fs::perms::all);
        }
        // These follow the optional setpriv prefix, so setpriv receives the whole imagetool
        // command as its arguments.
        for (std::string a :
             {isotest::ImagetoolPath().string(), std::string("image"), std::string("--format"),
              std::string(std::get<1>(GetParam())), src.string(), image.string()})
            argv.push_back(a);
        return RunTool(argv);
    }

    testsupport::TempDir dir_;
};

TEST_P(FolderItems, EveryItemIsInTheImageOrNamedAsLeftOut) {
    const ItemsCase& c = std::get<0>(GetParam());
    const std::string format = std::get<1>(GetParam());
    const fs::path src = dir_.Path() / "src";
    fs::create_directories(src);
    // The case both builds the tree and states the count that all the readers below are compared
    // with.
    const size_t items = c.make(src);
    const fs::path image = dir_.Path() / "out.iso";
    const ToolResult made = Image(src, image, c.unprivileged);
    EXPECT_EQ(made.exitCode, c.exitCode) << made.errors;
    for (const std::string& m : c.messages)
        EXPECT_NE(made.errors.find(m), std::string::npos) << m << "\n" << made.errors;
    // The image must exist even in the cases that expect exit code 1: leaving an item out does not
    // stop the rest from being burned.
    ASSERT_TRUE(fs::exists(image)) << made.errors;

    const auto iso = RunTool({"isoinfo", "-f", "-i", image.string()});
    EXPECT_EQ(CountLines(iso.output), items) << "isoinfo, ISO 9660 tree";
    // Only format 512 is checked for a second tree. Without -J isoinfo reads the primary tree, so
    // each tree is counted by its own run.
    if (format == "512") {
        const auto joliet = RunTool({"isoinfo", "-J", "-f", "-i", image.string()});
        EXPECT_EQ(CountLines(joliet.output), items) << "isoinfo, Joliet tree";
    }
    const fs::path byXorriso = dir_.Path() / "xorriso";
    // The osirrox option permits xorriso to copy from the image to disk. The image's root becomes
    // the target folder itself, which CountTree leaves out of its count.
    const auto x = RunTool({"xorriso", "-osirrox", "on", "-indev", image.string(), "-extract", "/",
                            byXorriso.string()});
    EXPECT_EQ(x.exitCode, 0) << x.errors;
    EXPECT_EQ(CountTree(byXorriso), items) << "xorriso";
    const fs::path by7z = dir_.Path() / "7z";
    // 7z wants the output folder joined to -o without a space, and -y keeps it from waiting for an
    // answer.
    const auto z = RunTool({"7z", "x", "-y", "-o" + by7z.string(), image.string()});
    EXPECT_EQ(z.exitCode, 0) << z.output;
    EXPECT_EQ(CountTree(by7z), items) << "7z";
}

const ItemsCase kItems[] = {
    {"CameraFilesPast999",
     [](const fs::path& src) -> size_t {
         // The titles share far more than their first eight characters, so short names can differ
         // only by a counter. 1500 of them push that counter past three digits.
         for (int i = 1; i <= 1500; ++i)
             Write(src / Numbered("IMG_20230101_%06d.jpg", i));
         return 1500;
     },
     0,
     {}},
    {"FoldersPast999",
     [](const fs::path& src) -> size_t {
         // Each of the 1100 folders holds one file, hence 2200 entries. This takes the counter
         // past 999 for folder names as well.
         for (int i = 0; i < 1100; ++i)
             Write(src / Numbered("project_%04d", i) / "notes.txt");
         return 2200;
     },
     0,
     {}},
    {"JolietTitlesSharingTheirFirst64Units",
     [](const fs::path& src) -> size_t {
         // The text before "episode" is 60 characters long, so the first 64 end in "epis" and the
         // number starts at character 69. A Joliet name cut at 64 units would be the same for all
         // 1200 files.
         for (int i = 0; i < 1200; ++i)
             Write(src / Numbered("A podcast about very long titles and what they do to discs, "
                                  "episode %04d.mp3",
                                  i));
         return 1200;
     },
     0,
     {}},
    {"OneCharacterTitles",
     [](const fs::path& src) -> size_t {
         // None of these titles has a letter or digit to keep in an ISO name, so names made by
         // plain replacement would all be one underscore.
         for (const char* t : {"-", "_", "+", "="})
             Write(src / t);
         return 4;
     },
     0,
     {}},
    {"NamesReadersWouldSeeAsOne",
     [](const fs::path& src) -> size_t {
         // "readme." loses its dot for readers and would match the folder "readme"; "projectdata"
         // cut to eight characters would match the file "projectd". Four items at the top and two
         // inner files make six.
         Write(src / "readme" / "inside.txt");
         Write(src / "readme.");
         Write(src / "projectdata" / "inside.txt");
         Write(src / "projectd");
         return 6;
     },
     0,
     {}},
    {"CaseTwins",
     [](const fs::path& src) -> size_t {
         // The two spellings of the folder are merged, so Docs receives b.txt from docs, while
         // A.TXT clashes with a.txt across the two sources. The case needs a file system that
         // tells upper from lower case.
         Write(src / "Makefile");
         Write(src / "makefile");
         Write(src / "Docs" / "a.txt");
         Write(src / "docs" / "b.txt");
         Write(src / "docs" / "A.TXT");
         Write(src / "Notes:1");  // a title holds '/' in place of ':'
         Write(src / "notes:1");
         return 5;  // Makefile, Notes:1, Docs with a.txt and b.txt
     },
     1,
     {"/makefile: its name differs only in case", "/A.TXT: its name differs",
      "/notes:1: its name differs", "-1271"}},
    {"LinksToEnclosingFolders",
     [](const fs::path& src) -> size_t {
         // A link's target is resolved from the folder holding the link, so both "up" and "top"
         // lead back to src and following them would not end. "alias" leads to a folder beside it,
         // so its contents are copied a second time: three entries by each route.
         Write(src / "a" / "file.txt");
         fs::create_directories(src / "a" / "b");
         fs::create_directory_symlink("..", src / "a" / "up");
         fs::create_directory_symlink("../..", src / "a" / "b" / "top");
         fs::create_directory_symlink("a", src / "alias");
         return 6;  // a, a/file.txt, a/b, and the same through alias
     },
     1,
     {"a/up: a link to a folder that encloses it", "a/b/top: a link to a folder"}},
    {"UnreadableItems",
     [](const fs::path& src) -> size_t {
         Write(src / "open.txt");
         Write(src / "secret.txt");
         Write(src / "locked" / "inner.txt");
         // Permissions are removed only after all files are written, since nothing could be
         // created inside "locked" afterwards. Counted are open.txt, secret.txt and the folder
         // "locked", but not inner.txt.
         fs::permissions(src / "secret.txt", fs::perms::none);
         fs::permissions(src / "locked", fs::perms::none);
         return 3;  // the file's place is kept; the folder is empty
     },
     1,
     {"secret.txt: Permission denied", "locked: Permission denied"},
     true},
    {"PathsPastPathMax",
     [](const fs::path& src) -> size_t {
         Write(src / "shallow.txt");
         const std::string level(120, 'd');
         DeepChain(src, 40, level);
         // Every folder whose path stays below PATH_MAX is reached.
         const size_t base = src.string().size();
         // Each level adds 121 characters, a slash and 120 letters, and PATH_MAX includes the
         // closing null. With PATH_MAX 4096 and a src path of 30 characters, (4095 - 30) / 121
         // gives 33 folders, plus shallow.txt makes 34.
         return 1 + (PATH_MAX - 1 - base) / (level.size() + 1);
     },
     1,
     {"File name too long"}},
    {"DotUnderscoreFiles",
     [](const fs::path& src) -> size_t {
         // A companion needs both AppleDouble contents and a neighbour with the bare name.
         // "._notes" lacks the first and "._orphan" the second, so these two are burned as
         // ordinary files.
         Write(src / "notes");
         Write(src / "._notes", "plain text, not a companion");
         Write(src / "._orphan", testsupport::MakeAppleDouble("rsrc", 0, 0, 0));
         Write(src / "song");
         Write(src / "._song", testsupport::MakeAppleDouble("rsrc", 0, 0, 0));
         return 4;  // only ._song is a companion
     },
     0,
     {}},
};

// Combine runs every case once with each format. The format is appended to the case name because
// test names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Imagetool, FolderItems,
                         testing::Combine(testing::ValuesIn(kItems), testing::Values("256", "512")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param);
                         });

struct OutputCase {
    const char* name;
    // Placed before the imagetool path in argv, so the command named here starts imagetool itself
    // and passes on the limits it has set.
    std::vector<std::string> prefix;   // runs imagetool under this command
    std::vector<std::string> options;  // before SOURCE and OUT
    const char* output;                // below the scratch folder
    std::string message;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class Output : public testing::TestWithParam<OutputCase> {};

// Nothing is written, no partial image or temporary file is left, and no source is touched.
TEST_P(Output, RefusalLeavesNoImageAndTheSourceIntact) {
    const OutputCase& c = GetParam();
    testsupport::TempDir dir;
    const fs::path src = dir.Path() / "src";
    Write(src / "keep.txt", "precious");
    // One mebibyte is far above the 100000-byte limit of the WriteFails case, so that limit is
    // certain to be hit while the image is written.
    Write(src / "big.bin", std::string(1 << 20, 'b'));
    const fs::path out = dir.Path() / c.output;
    std::vector<std::string> argv = c.prefix;
    argv.insert(argv.end(), {isotest::ImagetoolPath().string(), "image", "--format", "512"});
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.insert(argv.end(), {src.string(), out.string()});
    // Past the size limit a write fails with EFBIG instead of stopping the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const ToolResult r = RunTool(argv);
    // An ignored signal stays ignored in the programs started from here, which is how the setting
    // reaches imagetool. The old handler is put back at once so that later tests are not affected.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_EQ(testsupport::ReadFile(src / "keep.txt"), "precious");
    size_t entries = 0;
    // src is the only entry expected in the scratch folder, so whatever else is found there counts
    // as a leftover, under any name.
    for (const auto& e : fs::directory_iterator(dir.Path()))
        entries += e.path() != src;
    EXPECT_EQ(entries, 0u) << "a partial image or temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Imagetool, Output,
    testing::Values(
        OutputCase{"OutputIsASourceFile", {}, {}, "src/keep.txt", "is one of the source items"},
        OutputCase{"StartPlusTotalPast32Bits",
                   {},
                   {"--start", "4294967000"},
                   "out.iso",
                   "--start leaves no room"},
        OutputCase{"WriteFails",
                   {"prlimit", "--fsize=100000"},
                   {},
                   "out.iso",
                   "cannot write the output file: File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Imagetool, VolumeTitleIsTheFoldersOwnName) {
    testsupport::TempDir dir;
    Write(dir.Path() / "Holiday" / "a.txt");
    // In these spellings the last path component is empty, a dot, or reached by a detour, so a
    // title taken from the raw text after the last slash would be wrong in the first three.
    for (const std::string spelling :
         {"Holiday/", "Holiday/.", "./Holiday//", "Holiday/../Holiday"}) {
        SCOPED_TRACE(spelling);
        const fs::path image = dir.Path() / "out.iso";
        // The shell is needed only to change the folder, so that the relative spelling reaches
        // imagetool unchanged. Paths are passed as $0, $1 and $2 and are not parsed as shell text,
        // and exec makes imagetool's exit code the result.
        const auto r =
            RunTool({"sh", "-c", "cd \"$0\" && exec \"$1\" image --format 512 \"$2\" out.iso",
                     dir.Path().string(), isotest::ImagetoolPath().string(), spelling});
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        const auto d = RunTool({"isoinfo", "-d", "-i", image.string()});
        // The line end is part of the search text, so a longer title that merely begins with
        // HOLIDAY does not pass.
        EXPECT_NE(d.output.find("Volume id: HOLIDAY\n"), std::string::npos) << d.output;
    }
}

}  // namespace
