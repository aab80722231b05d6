// Reading a folder into the layout: batches, the extension filter, links, packages, long
// paths, letter-case twins and errors.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <QFile>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Engine/FileTree/FolderReader.h"
#include "GUI/DataLayout/FolderReader.h"
#include "GUI/ProjectWindow/BurnRun/SourceLinks.h"
#include "tests/support/FailingReads.h"
#include "tests/support/HostileFolders.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

namespace folderreadertest {
namespace {

namespace fs = std::filesystem;
using gui::datalayout::CCIterateFolder;
using gui::datalayout::FolderReadRules;

// Owns one tree and what a single read into it reported. The destructor frees the tree, so a Read
// must be passed by reference: a copy would free the same tree twice. The rules built in ReadInto
// point into it, so it must outlive the read as well.
struct Read {
    FS_Tree* tree = initTree(nullptr);
    std::vector<size_t> batches;
    gui::datalayout::LeftOutList leftOut;
    // What the read returned: 0 for a read without error, otherwise an errno value such as ENOENT
    // or EACCES.
    int result = 0;
    ~Read() { termTree(tree); }
    FS_Node* Root() const { return GetRootTreeNode(tree); }
};

// Looks among the direct children for a title equal byte for byte, so "note.txt" does not find
// "Note.txt". The result is null when there is no match, which is why callers assert on a folder
// before looking inside it.
FS_Node* Child(FS_Node* folder, const char* title) {
    for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
        if (std::string(GetTitleNode(GetChildNodeAtIndex(folder, i))) == title)
            return GetChildNodeAtIndex(folder, i);
    return nullptr;
}

// Counts everything below the node but not the node itself, adding one for a child and then that
// child's own subtree. A folder holding one folder with two files gives 3.
uint32_t CountAll(FS_Node* node) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < GetNumberOfChildren(node); ++i)
        count += 1 + CountAll(GetChildNodeAtIndex(node, i));
    return count;
}

// Reads `folder` with `filter` ("" takes every file) into a fresh tree's root.
void ReadInto(Read& read, const fs::path& folder, const std::string& filter,
              bool spanning = false) {
    FolderReadRules rules;
    // With an empty filter the predicate stays unset, so the read runs without a name test.
    if (!filter.empty()) {
        rules.passesFilter = [filter](const std::string& name) {
            // The extension starts after the last dot. A file named just "jpg" has no dot and is
            // refused, and "e.jpeg" yields "jpeg", which is not equal to "JPG" even with letter
            // case ignored.
            const auto dot = name.rfind('.');
            return dot != std::string::npos &&
                   QString::fromStdString(name.substr(dot + 1))
                           .compare(QString::fromStdString(filter), Qt::CaseInsensitive) == 0;
        };
    }
    rules.markTemporary = spanning;
    rules.leftOut = &read.leftOut;
    // Captures the Read by reference, so the sizes arrive in the order the batches are taken.
    rules.onBatch = [&read](size_t n) { read.batches.push_back(n); };
    read.result = CCIterateFolder(FSRef{folder.string(), false}, read.Root(), rules);
}

// One row of the table: `build` makes the files on disk, the folder is read with `filter`, and
// `check` looks at the outcome. A row may also put things beside "src", such as the target of a
// link.
struct Case {
    const char* name;
    std::function<void(const testsupport::TempDir&)> build;  // below "src"
    std::string filter;
    // Returns void because the ASSERT macros need that. A failed ASSERT leaves this function
    // alone, so the loop over the table still goes on to the next row.
    std::function<void(const Read&)> check;
};

const Case kCases[] = {
    {"25 entries in batches of 10, 10 and 5",
     [](const testsupport::TempDir& dir) {
         for (int i = 0; i < 25; ++i)
             dir.WriteFile("src/f" + std::to_string(i) + ".txt", "x");
     },
     "",
     [](const Read& read) {
         // The last, partly filled batch is reported too: 10 + 10 + 5 = 25.
         EXPECT_EQ(read.batches, (std::vector<size_t>{10, 10, 5}));
         EXPECT_EQ(GetNumberOfChildren(read.Root()), 25u);
     }},
    {"the filter JPG keeps every folder and jpg files in any letter case",
     [](const testsupport::TempDir& dir) {
         dir.WriteFile("src/a.jpg", "x");
         dir.WriteFile("src/b.JPG", "x");
         dir.WriteFile("src/c.Jpg", "x");
         dir.WriteFile("src/d.png", "x");
         dir.WriteFile("src/jpg", "x");
         dir.WriteFile("src/sub/e.jpeg", "x");
         dir.WriteFile("src/sub/deeper/f.jpg", "x");
         fs::create_directories(dir.Path() / "src/empty.png");
     },
     "JPG",
     [](const Read& read) {
         FS_Node* root = read.Root();
         EXPECT_NE(Child(root, "a.jpg"), nullptr);
         EXPECT_NE(Child(root, "b.JPG"), nullptr);
         EXPECT_NE(Child(root, "c.Jpg"), nullptr);
         EXPECT_EQ(Child(root, "d.png"), nullptr);
         EXPECT_EQ(Child(root, "jpg"), nullptr);
         EXPECT_NE(Child(root, "empty.png"), nullptr);  // a folder, whatever its name
         FS_Node* sub = Child(root, "sub");
         ASSERT_NE(sub, nullptr);
         EXPECT_EQ(Child(sub, "e.jpeg"), nullptr);
         ASSERT_NE(Child(sub, "deeper"), nullptr);
         EXPECT_NE(Child(Child(sub, "deeper"), "f.jpg"), nullptr);
         // Three files and "empty.png" at the top, then "sub", "deeper" and "f.jpg" make 7. A
         // refused file that slipped in elsewhere would raise the count.
         EXPECT_EQ(CountAll(root), 7u);
     }},
    {"a symbolic link to a folder is that folder; one to nothing is one link item",
     [](const testsupport::TempDir& dir) {
         // The target lies beside "src", so "inside.txt" can reach the tree through the link and
         // by no other way.
         dir.WriteFile("target/inside.txt", "x");
         fs::create_directories(dir.Path() / "src");
         fs::create_directory_symlink(dir.Path() / "target", dir.Path() / "src/link");
         fs::create_symlink(dir.Path() / "nowhere", dir.Path() / "src/dangling");
     },
     "",
     [](const Read& read) {
         FS_Node* folder = Child(read.Root(), "link");
         ASSERT_NE(folder, nullptr);
         // A followed link leaves no trace of being a link: the node is an ordinary folder with
         // the target's content below it.
         EXPECT_EQ(IsShortcutNode(folder), 0u);
         EXPECT_FALSE(folder->IsSymbolic());
         ASSERT_NE(Child(folder, "inside.txt"), nullptr);
         FS_Node* link = Child(read.Root(), "dangling");
         ASSERT_NE(link, nullptr);
         // With no target to follow, the link itself becomes the item: a shortcut that is neither
         // a folder nor has children.
         EXPECT_NE(IsShortcutNode(link), 0u);
         EXPECT_EQ(IsFolderNode(link), 0u);
         EXPECT_TRUE(link->IsSymbolic());
         EXPECT_EQ(GetNumberOfChildren(link), 0u);
     }},
    {"a package folder is marked package and keeps its contents",
     [](const testsupport::TempDir& dir) {
         dir.WriteFile("src/Tool.app/Contents/Info.plist", "<plist/>");
         dir.WriteFile("src/Tool.app/Contents/MacOS/tool", "x");
         // This folder has no ".app" ending, yet is expected to be a package as well, because it
         // holds Contents/Info.plist.
         dir.WriteFile("src/Plain/Contents/Info.plist", "<plist/>");
         dir.WriteFile("src/Folder/readme.txt", "x");
     },
     "",
     [](const Read& read) {
         FS_Node* app = Child(read.Root(), "Tool.app");
         ASSERT_NE(app, nullptr);
         EXPECT_TRUE(app->IsPackage());
         EXPECT_TRUE(app->IsExpanded());
         // Contents, Info.plist, MacOS and tool: marking the folder as a package must not cut off
         // what is below it.
         EXPECT_EQ(CountAll(app), 4u);
         EXPECT_TRUE(Child(read.Root(), "Plain")->IsPackage());
         EXPECT_FALSE(Child(read.Root(), "Folder")->IsPackage());
     }},
    {"a path longer than 1024 bytes is read whole",
     [](const testsupport::TempDir& dir) {
         std::string path = "src";
         // Twelve levels of 101 bytes, slash included, come to 1212 bytes before the temporary
         // folder's own path is added. A single name stays at 100 bytes, so it is the whole path
         // that is long and not one component.
         for (int i = 0; i < 12; ++i)
             path += "/" + std::string(100, static_cast<char>('a' + i));
         dir.WriteFile(path + "/deep.txt", "deep");
     },
     "",
     [](const Read& read) {
         FS_Node* node = read.Root();
         for (int i = 0; i < 12; ++i) {
             node = Child(node, std::string(100, static_cast<char>('a' + i)).c_str());
             ASSERT_NE(node, nullptr) << "level " << i;
         }
         FS_Node* deep = Child(node, "deep.txt");
         ASSERT_NE(deep, nullptr);
         const std::string path = GetFullPathNameNode(deep);
         EXPECT_GT(path.size(), 1024u);
         // The size of the text "deep", which shows that the file's data was reached at the end of
         // the long path and not just its name.
         EXPECT_EQ(dataActualSizeNode(deep), 4u);
         EXPECT_EQ(read.result, 0);
     }},
    {"case twins: folders merge, the first file stays and the other is named",
     [](const testsupport::TempDir& dir) {
         dir.WriteFile("src/Docs/a.txt", "a");
         dir.WriteFile("src/docs/b.txt", "b");
         dir.WriteFile("src/Note.txt", "1");
         dir.WriteFile("src/note.txt", "2");
     },
     "",
     [](const Read& read) {
         EXPECT_EQ(GetNumberOfChildren(read.Root()), 2u);
         // Finds the title in any letter case, so the test does not depend on which of the two
         // spellings the merged folder kept.
         FS_Node* docs = gui::datalayout::childWithTitle(read.Root(), "DOCS");
         ASSERT_NE(docs, nullptr);
         EXPECT_EQ(GetNumberOfChildren(docs), 2u);
         ASSERT_EQ(read.leftOut.size(), 1u);
         // Leaves out the first letter, since either "Note.txt" or "note.txt" may be the one
         // named, depending on which was read first.
         EXPECT_NE(read.leftOut[0].path.find("ote.txt"), std::string::npos);
         EXPECT_TRUE(read.leftOut[0].caseTwin);
     }},
    {"names that are not UTF-8: read by their bytes, titled as a disc reads them; of two that "
     "read the same the second is numbered, as names that normalize alike are on a disc",
     [](const testsupport::TempDir& dir) {
         // The bytes E9, E0 and EF are Latin-1 letters and not valid UTF-8 where they stand. The
         // title is expected in UTF-8, while the node's path must keep the raw bytes, or the file
         // could not be opened again.
         dir.WriteFile("src/d\xE9j\xE0/na\xEFve.txt", "n");
         dir.WriteFile("src/caf\xC3\xA9.txt", "utf-8");  // sorts first by its bytes
         dir.WriteFile("src/caf\xE9.txt", "latin-1");
     },
     "",
     [](const Read& read) {
         EXPECT_EQ(read.result, 0);
         FS_Node* folder = Child(read.Root(), "d\xC3\xA9j\xC3\xA0");
         ASSERT_NE(folder, nullptr);
         FS_Node* file = Child(folder, "na\xC3\xAFve.txt");
         ASSERT_NE(file, nullptr);
         EXPECT_NE(std::string(GetFullPathNameNode(file)).find("/src/d\xE9j\xE0/na\xEFve.txt"),
                   std::string::npos);
         EXPECT_EQ(dataActualSizeNode(file), 1u);
         // The byte C3 comes before E9, so the UTF-8 name is taken first and keeps its title
         // without a number.
         FS_Node* cafe = Child(read.Root(), "caf\xC3\xA9.txt");
         ASSERT_NE(cafe, nullptr);
         EXPECT_NE(std::string(GetFullPathNameNode(cafe)).find("/src/caf\xC3\xA9.txt"),
                   std::string::npos);
         // The literal is split because a hex escape takes in all hex digits that follow: unsplit,
         // "\xA91" would be read as one escape. The number goes before the extension.
         FS_Node* twin = Child(read.Root(), "caf\xC3\xA9" "1.txt");
         ASSERT_NE(twin, nullptr);
         EXPECT_NE(std::string(GetFullPathNameNode(twin)).find("/src/caf\xE9.txt"),
                   std::string::npos);
         // The length of "latin-1". The other file holds 5 bytes, so the size tells which of the
         // two got the number.
         EXPECT_EQ(dataActualSizeNode(twin), 7u);
         // A numbered twin is in the layout, so it does not count as left out; a twin by letter
         // case does.
         EXPECT_TRUE(read.leftOut.empty());
     }},
    {"folders and files that read the same, and a number taken already: the next number",
     [](const testsupport::TempDir& dir) {
         dir.WriteFile("src/r\xC3\xA9sum\xC3\xA9/a.txt", "a");
         // Both folders hold an "a.txt", so merging them would make those files clash. One child
         // in each folder shows that they were kept apart.
         dir.WriteFile("src/r\xE9sum\xE9/a.txt", "b");
         dir.WriteFile("src/caf\xC3\xA9.txt", "utf-8");
         dir.WriteFile("src/caf\xC3\xA9" "1.txt", "one");
         dir.WriteFile("src/caf\xC3\xA9" "2.txt", "two");
         // Comes last by its bytes, when the plain title and those with 1 and 2 are already in
         // use, so the first free number is 3.
         dir.WriteFile("src/caf\xE9.txt", "latin-1");
     },
     "",
     [](const Read& read) {
         EXPECT_EQ(read.result, 0);
         EXPECT_TRUE(read.leftOut.empty());
         // Two folders of names that read alike stay two, each with its own file.
         FS_Node* first = Child(read.Root(), "r\xC3\xA9sum\xC3\xA9");
         // A folder without an extension gets the number at the end of its name.
         FS_Node* second = Child(read.Root(), "r\xC3\xA9sum\xC3\xA9" "1");
         ASSERT_NE(first, nullptr);
         ASSERT_NE(second, nullptr);
         EXPECT_EQ(GetNumberOfChildren(first), 1u);
         EXPECT_EQ(GetNumberOfChildren(second), 1u);
         FS_Node* latin = Child(read.Root(), "caf\xC3\xA9" "3.txt");
         ASSERT_NE(latin, nullptr);
         EXPECT_NE(std::string(GetFullPathNameNode(latin)).find("/src/caf\xE9.txt"),
                   std::string::npos);
     }},
    {"AppleDouble companions stand for their sibling's fork; a file only named as one stays",
     [](const testsupport::TempDir& dir) {
         dir.WriteFile("src/song.aif", "x");
         // The length of 8 is needed because the literal begins with a zero byte: without it the
         // string would end there and be empty. With the 18 zero bytes the file is 26 bytes long.
         dir.WriteFile("src/._song.aif",
                       std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + std::string(18, '\0'));
         dir.WriteFile("src/note.txt", "x");
         dir.WriteFile("src/._note.txt", "not a companion, but named as one");
         dir.WriteFile("src/._lonely", "x");
     },
     "",
     [](const Read& read) {
         // song.aif, note.txt, ._note.txt and ._lonely. Just the companion with the right leading
         // bytes and a sibling is taken out of the list.
         EXPECT_EQ(GetNumberOfChildren(read.Root()), 4u);
         EXPECT_EQ(Child(read.Root(), "._song.aif"), nullptr);
         EXPECT_NE(Child(read.Root(), "._note.txt"), nullptr);
         EXPECT_NE(Child(read.Root(), "._lonely"), nullptr);
     }},
};

TEST(FolderReader, ReadsEachFixtureAsTheTableSays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new folder and a new tree for each row, so no row sees the files or nodes of another.
        testsupport::TempDir dir;
        c.build(dir);
        Read read;
        ReadInto(read, dir.Path() / "src", c.filter);
        c.check(read);
    }
}

// Every node's source lies inside `src`: nothing outside the source was read.
void ExpectAllInside(FS_Node* node, const std::string& src) {
    for (uint32_t i = 0; i < GetNumberOfChildren(node); ++i) {
        FS_Node* child = GetChildNodeAtIndex(node, i);
        // Searching backwards from position 0 can match at the start only, which makes this a
        // prefix test. The added slash keeps a neighbour such as "src2" from passing as inside
        // "src".
        EXPECT_EQ(std::string(GetFullPathNameNode(child)).rfind(src + "/", 0), 0u)
            << GetFullPathNameNode(child);
        ExpectAllInside(child, src);
    }
}

// Follows the path one component at a time with Child. Once a component is missing the null is
// carried to the end, so the caller needs a single check.
FS_Node* AtPath(FS_Node* root, const fs::path& relative) {
    FS_Node* node = root;
    for (const fs::path& part : relative)
        node = node != nullptr ? Child(node, part.c_str()) : nullptr;
    return node;
}

// The test driver's table (tests/tools/hostile/FolderReadTest): the windows take a link by
// the same rule, its target; links the rule does not follow and special files stay single
// items, never read as data, which the checks before a burn name.
TEST(FolderReader, ReadsTheTestDriversHostileFoldersAsItemsTheBurnChecksName) {
    using testsupport::WindowItem;
    for (const testsupport::HostileFolderCase& c : testsupport::HostileFolderCases()) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const fs::path src = testsupport::MakeHostileSource(dir.Path());
        if (!c.plant(src))
            continue;  // device nodes only where the tests run as root
        Read read;
        ReadInto(read, src, "");
        EXPECT_EQ(read.result, 0);
        EXPECT_TRUE(read.leftOut.empty());
        ExpectAllInside(read.Root(), src.string());
        // An ordinary file beside the planted item: it shows that the item did not stop the rest
        // from being read.
        EXPECT_NE(AtPath(read.Root(), "sub/data.bin"), nullptr);
        // A row without an item of its own is done after the general checks above.
        if (c.item == nullptr)
            continue;
        FS_Node* item = AtPath(read.Root(), c.item);
        ASSERT_NE(item, nullptr);
        // A followed link shows the one entry of its target; an item that is not followed stays a
        // leaf.
        const bool followed = c.window == WindowItem::kFollowed;
        EXPECT_EQ(GetNumberOfChildren(item), followed ? 1u : 0u);
        // A link loop stays a link. An item that is not a regular file may be a link to one or the
        // thing itself, so the disk is asked; is_symlink looks at the link and does not follow it.
        EXPECT_EQ(item->IsSymbolic(),
                  c.window == WindowItem::kLoop ||
                      (c.window == WindowItem::kNotRegular && fs::is_symlink(src / c.item)));
        const gui::SourceProblem expected =
            c.window == WindowItem::kNotRegular ? gui::SourceProblem::kNotRegular
            : c.window == WindowItem::kLoop     ? gui::SourceProblem::kLinkLoop
                                                : gui::SourceProblem::kNone;
        EXPECT_EQ(gui::sourceProblemOf(item), expected);
    }
}

TEST(FolderReader, MarksEveryNodeTemporaryWhileSpanning) {
    testsupport::TempDir dir;
    dir.WriteFile("src/a/b.txt", "x");
    dir.WriteFile("src/c.txt", "x");
    Read read;
    ReadInto(read, dir.Path() / "src", "", true);
    FS_Node* a = Child(read.Root(), "a");
    ASSERT_NE(a, nullptr);
    // The mark must reach the folder and the file inside it, not just the items at the top.
    EXPECT_TRUE(a->IsTemp());
    EXPECT_TRUE(Child(a, "b.txt")->IsTemp());
    EXPECT_TRUE(Child(read.Root(), "c.txt")->IsTemp());
}

// A stop set from elsewhere ends the read after the batch being taken, keeping what it made;
// each folder is told before its content, each file after it joined its folder.
TEST(FolderReader, AStopEndsTheReadAfterItsBatchAndFoldersAreToldBeforeTheirContent) {
    testsupport::TempDir dir;
    // Numbers from 100 to 124 have equal length, so order by name is also order by number, and
    // "sub" sorts after all of them.
    for (int i = 0; i < 25; ++i)
        dir.WriteFile("src/f" + std::to_string(100 + i), "x");
    dir.WriteFile("src/sub/inner", "x");
    std::atomic<bool> stop{false};
    std::vector<std::string> told;
    engine::filetree::FolderReadRules rules;
    rules.stop = &stop;
    // Set from inside the first batch's report, so that batch of 10 is kept and nothing after it
    // is taken.
    rules.onBatch = [&stop](size_t) { stop = true; };
    Read read;
    EXPECT_EQ(
        engine::filetree::ReadFolderInto((dir.Path() / "src").string(), nullptr, read.Root(), rules)
            .error,
        0);
    EXPECT_EQ(GetNumberOfChildren(read.Root()), 10u);

    // The flag is still true from the first read; left in the rules it would stop the second read
    // too.
    rules.stop = nullptr;
    rules.onBatch = {};
    rules.folderAdded = [&told](FS_Node* node) {
        // The child count is taken at the moment of the call, so "folder sub 0" proves that the
        // folder was told while still empty.
        told.push_back(std::string("folder ") + GetTitleNode(node) + " " +
                       std::to_string(GetNumberOfChildren(node)));
    };
    rules.fileAdded = [&told](FS_Node* node) {
        // Asking for the parent's title works only if the file has already joined its folder.
        told.push_back(std::string("file ") + GetTitleNode(GetParentNode(node)) + "/" +
                       GetTitleNode(node));
        return true;
    };
    Read whole;
    engine::filetree::ReadFolderInto((dir.Path() / "src").string(), nullptr, whole.Root(), rules);
    // 25 files, the folder "sub" and "inner" in it.
    EXPECT_EQ(CountAll(whole.Root()), 27u);
    ASSERT_EQ(told.size(), 27u);
    EXPECT_EQ(told[25], "folder sub 0");
    EXPECT_EQ(told[26], "file sub/inner");
}

// What the reader logs while `read` runs.
std::string Logged(const std::function<void()>& read) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* sink = open_memstream(&text, &size);
    {
        // Lives in a block of its own so that diagnostics no longer go to the sink when it is
        // closed below.
        engine::ScopedDiagSink diagnostics(sink);
        read();
    }
    // open_memstream sets the buffer and its size on a flush or close, so neither may be used
    // before this line.
    std::fclose(sink);
    std::string logged(text, size);
    // The buffer belongs to the caller once the stream is closed, and the string above has its own
    // copy.
    std::free(text);
    return logged;
}

// A folder that cannot be read keeps what was read before it, and the error is logged.
TEST(FolderReader, AFolderThatCannotBeReadKeepsTheItemsReadAndLogsTheError) {
    testsupport::TempDir dir;
    dir.WriteFile("file.txt", "x");
    Read missing;
    const std::string line = gui::datalayout::kFolderReadErrorLine;
    EXPECT_NE(Logged([&] { ReadInto(missing, dir.Path() / "no-such-folder", ""); }).find(line),
              std::string::npos);
    EXPECT_EQ(missing.result, ENOENT);
    Read notAFolder;
    Logged([&] { ReadInto(notAFolder, dir.Path() / "file.txt", ""); });
    // A file given in place of a folder is an error of its own kind and leaves the root empty.
    EXPECT_EQ(notAFolder.result, ENOTDIR);
    EXPECT_EQ(GetNumberOfChildren(notAFolder.Root()), 0u);

    // Folders nested deeper than any real disc ends the reading there, without exhausting
    // the stack; what was read stays.
    dir.WriteFile("nest/a.txt", "x");
    std::string nested = (dir.Path() / "nest").string();
    // Makes one level at a time with one-letter names: 1100 levels add 2200 bytes, so the depth is
    // what ends the read, before the path gets near Linux's limit of 4096.
    for (int i = 0; i < 1100; ++i) {
        nested += "/d";
        ASSERT_EQ(::mkdir(nested.c_str(), 0700), 0) << i;
    }
    Read tooDeep;
    EXPECT_NE(Logged([&] { ReadInto(tooDeep, dir.Path() / "nest", ""); }).find(line),
              std::string::npos);
    // The depth limit is reported with the same code the system uses for too many links.
    EXPECT_EQ(tooDeep.result, ELOOP);
    EXPECT_NE(Child(tooDeep.Root(), "a.txt"), nullptr);
    // Not an exact number, so the limit may lie anywhere between about 1000 and 1100 levels
    // without breaking the test.
    EXPECT_GT(CountAll(tooDeep.Root()), 1000u);
}

// A folder whose listing fails (as on a failing disk, also for root) is named by the read,
// and the checks before a burn name it again.
TEST(FolderReader, AFolderThatCannotBeListedIsNamedByTheReadAndByTheBurnChecks) {
    testsupport::TempDir dir;
    dir.WriteFile("src/a.txt", "x");
    const std::string src = (dir.Path() / "src").string();
    // Runs in a child process so that failing listings do not reach the other tests. The exit code
    // carries the outcome back: 0 for success, 1 for a wrong read, 2 for a wrong burn check and 99
    // when the failure could not be set up.
    const int code = testsupport::ExitCodeInChild([&] {
        if (!testsupport::FailFolderListings())
            return 99;
        Read read;
        Logged([&] { ReadInto(read, src, ""); });
        // The folder being read is itself the one that fails, so the path named is "src" and not
        // something below it.
        if (read.result != EIO || read.leftOut.size() != 1 || read.leftOut[0].path != src ||
            read.leftOut[0].what != "the folder's content is left out")
            return 1;
        // Built by hand and outside a tree, because the check before a burn needs a node for "src"
        // itself; it is therefore freed by hand before the result is returned.
        FS_Node* folder = initNode(src.c_str(), "src", nullptr, false);
        const bool named = gui::sourceProblemOf(folder) == gui::SourceProblem::kUnlistable;
        termNode(folder);
        return named ? 0 : 2;
    });
    if (code == 99)
        GTEST_SKIP() << "the listing filter cannot be installed here";
    EXPECT_EQ(code, 0);
}

TEST(FolderReader, AFolderWithoutReadRightKeepsItsSiblingsAndEndsTheRead) {
    // Permissions do not bind root, so the locked folder would be read and there would be nothing
    // to test.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    testsupport::TempDir dir;
    const std::string line = gui::datalayout::kFolderReadErrorLine;
    dir.WriteFile("src/a.txt", "x");
    dir.WriteFile("src/locked/inside.txt", "x");
    fs::permissions(dir.Path() / "src/locked", fs::perms::none);
    Read read;
    const std::string logged = Logged([&] { ReadInto(read, dir.Path() / "src", ""); });
    // The checks before a burn name it too.
    const gui::SourceProblem problem = gui::sourceProblemOf(Child(read.Root(), "locked"));
    // Opened again before the first ASSERT, since an early return would leave a folder whose
    // content cannot be removed.
    fs::permissions(dir.Path() / "src/locked", fs::perms::owner_all);
    EXPECT_EQ(problem, gui::SourceProblem::kNoReadPermission);
    ASSERT_EQ(read.leftOut.size(), 1u);
    EXPECT_EQ(read.leftOut[0].path, (dir.Path() / "src/locked").string());
    EXPECT_EQ(read.leftOut[0].what, "the folder's content is left out");
    // Without `unreadableRefusal` the locked folder still gets an empty node and the read as a
    // whole ends with an error.
    EXPECT_EQ(read.result, EACCES);
    EXPECT_NE(Child(read.Root(), "a.txt"), nullptr);
    ASSERT_NE(Child(read.Root(), "locked"), nullptr);
    EXPECT_EQ(GetNumberOfChildren(Child(read.Root(), "locked")), 0u);
    EXPECT_NE(logged.find(line), std::string::npos);
}

// With the data window's rule for what the user may not read, a folder they may not list, or
// may list but not enter, makes no node: it is named once with those words, its siblings read.
// A suite of its own: its process becomes an ordinary user, whom permissions bind.
TEST(FolderReaderAsOrdinaryUser, AFolderTheUserMayNotReadIsNamedAndMakesNoNode) {
    // Done before the temporary folder is made, so that its files belong to the ordinary user and
    // the owner permissions set below apply.
    ASSERT_TRUE(testsupport::BecomeOrdinaryUser());
    testsupport::TempDir dir;
    dir.WriteFile("src/a.txt", "x");
    dir.WriteFile("src/locked/inside.txt", "x");
    dir.WriteFile("src/listed/inside.txt", "x");
    fs::permissions(dir.Path() / "src/locked", fs::perms::none);
    // Read without execute lets the names be listed but nothing inside be opened, unlike "locked",
    // where even the listing fails.
    fs::permissions(dir.Path() / "src/listed", fs::perms::owner_read);
    Read read;
    FolderReadRules rules;
    rules.unreadableRefusal = "no read permission";
    rules.leftOut = &read.leftOut;
    // Called directly because ReadInto builds its own rules, which have no `unreadableRefusal`.
    read.result = CCIterateFolder(FSRef{(dir.Path() / "src").string(), false}, read.Root(), rules);
    // With the refusal text set, an unreadable folder below the chosen one is named but is no
    // longer an error of the read.
    EXPECT_EQ(read.result, 0);
    EXPECT_NE(Child(read.Root(), "a.txt"), nullptr);
    EXPECT_EQ(Child(read.Root(), "locked"), nullptr);
    EXPECT_EQ(Child(read.Root(), "listed"), nullptr);
    ASSERT_EQ(read.leftOut.size(), 2u);
    // "listed" comes before "locked" in name order, the order in which the two are reported.
    EXPECT_EQ(read.leftOut[0].path, (dir.Path() / "src/listed").string());
    EXPECT_EQ(read.leftOut[1].path, (dir.Path() / "src/locked").string());
    for (const auto& item : read.leftOut)
        EXPECT_EQ(item.why, "no read permission");
    // Chosen itself, it is named the same way, in one line rather than one an entry.
    Read chosen;
    // The same rules serve the second read, so the list has to be pointed at the new Read or the
    // lines would be added to the old one.
    rules.leftOut = &chosen.leftOut;
    chosen.result =
        CCIterateFolder(FSRef{(dir.Path() / "src/listed").string(), false}, chosen.Root(), rules);
    ASSERT_EQ(chosen.leftOut.size(), 1u);
    EXPECT_EQ(chosen.leftOut[0].why, "no read permission");
    // For the chosen folder itself the refusal does remain an error, unlike for a folder found
    // inside it.
    EXPECT_EQ(chosen.result, EACCES);
    // One added while it could be read, then closed (a project reopened), is named so by the
    // checks before a burn: once, for the folder, not as each item it holds gone missing.
    for (const char* name : {"locked", "listed"}) {
        FS_Node* folder =
            initNode((dir.Path() / "src" / name).c_str(), name, nullptr, false);
        EXPECT_EQ(gui::sourceProblemOf(folder), gui::SourceProblem::kNoReadPermission) << name;
        termNode(folder);
    }
}

}  // namespace
}  // namespace folderreadertest
