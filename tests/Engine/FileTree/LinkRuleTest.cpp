// The link rule: what a symbolic link brings into a layout, and the reference a chosen or
// dropped link enters with. One table of the links a person makes beside a data folder.

#include "Engine/FileTree/LinkRule.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/FolderReader.h"
#include "Platform/Files/Catalog.h"
#include "tests/support/TempDir.h"

namespace linkruletest {
namespace {

namespace fs = std::filesystem;
using engine::filetree::JudgeLink;
using engine::filetree::LinkKind;
using engine::filetree::LinkWalk;

struct Case {
    const char* what;
    const char* link;    // below the scratch folder's "data"
    const char* target;  // as the link holds it
    LinkKind kind;
    bool boundToData;  // judged as the test driver does, inside "data" only
};

// "data" holds a.txt and the folder "inner/deep.txt"; "elsewhere" holds b.txt and "pics/".
const Case kCases[] = {
    {"a relative link to a file beside it", "rel", "a.txt", LinkKind::kFile, false},
    {"an absolute link to a file elsewhere", "abs", "@/elsewhere/b.txt", LinkKind::kFile, false},
    {"a link to a folder beside it", "dir", "inner", LinkKind::kFolder, false},
    {"a link to a folder elsewhere", "pics", "@/elsewhere/pics", LinkKind::kFolder, false},
    {"the same bound to the source folder", "pics", "@/elsewhere/pics", LinkKind::kOutside, true},
    {"a link to a folder inside, bound", "dir", "inner", LinkKind::kFolder, true},
    {"a link to nothing", "gone", "nowhere", LinkKind::kUnreachable, false},
    {"a link to itself", "self", "self", LinkKind::kUnreachable, false},
    {"a link to a device", "zero", "/dev/zero", LinkKind::kNotRegular, false},
    {"a link to the folder holding it", "here", ".", LinkKind::kLoop, false},
    {"a link to a folder above it", "up", "..", LinkKind::kLoop, false},
    {"a link to /", "root", "/", LinkKind::kLoop, false},
    {"a plain file", "a.txt", nullptr, LinkKind::kNotALink, false},
};

class LinkRuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.WriteFile("data/a.txt", "a file beside the links\n");
        dir.WriteFile("data/inner/deep.txt", "deep\n");
        dir.WriteFile("elsewhere/b.txt", "a file elsewhere\n");
        dir.WriteFile("elsewhere/pics/p.jpg", "jpeg\n");
        for (const Case& c : kCases) {
            if (c.target == nullptr || fs::is_symlink(Data() / c.link))
                continue;
            std::string target = c.target;
            if (target.starts_with('@'))
                target = (dir.Path() / target.substr(2)).string();
            fs::create_symlink(target, Data() / c.link);
        }
    }
    fs::path Data() const { return dir.Path() / "data"; }

    testsupport::TempDir dir;
};

TEST_F(LinkRuleTest, EachLinkIsItsTargetOrNotFollowedWithWhy) {
    const std::string data = engine::filetree::RealPath(Data().string());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const LinkWalk walk{c.boundToData ? data : std::string(), nullptr};
        const auto judged = JudgeLink((Data() / c.link).string(), walk);
        EXPECT_EQ(judged.kind, c.kind);
        EXPECT_EQ(judged.why.empty(), c.kind == LinkKind::kNotALink || IsFollowed(c.kind));
        if (c.kind == LinkKind::kFile)
            EXPECT_TRUE(S_ISREG(judged.target.stx_mode));
        if (c.kind == LinkKind::kFolder)
            EXPECT_TRUE(S_ISDIR(judged.target.stx_mode));
        // A chosen or dropped item: through a followed link, else the item itself.
        FSRef ref;
        ASSERT_TRUE(engine::filetree::SourceRefOf((Data() / c.link).string(), &ref));
        if (!c.boundToData)
            EXPECT_EQ(ref.designatesLink, !IsFollowed(c.kind) && c.kind != LinkKind::kNotALink);
    }
    FSRef ref;
    EXPECT_FALSE(engine::filetree::SourceRefOf((Data() / "absent").string(), &ref));
}

TEST_F(LinkRuleTest, AFolderBeingReadIsALoop) {
    const fs::path link = dir.Path() / "elsewhere" / "back";
    fs::create_symlink(Data(), link);
    EXPECT_EQ(JudgeLink(link.string()).kind, LinkKind::kFolder);
    struct statx st {};
    ASSERT_EQ(::statx(AT_FDCWD, Data().c_str(), 0, STATX_BASIC_STATS, &st), 0);
    FSCatalogInfo info;
    platform::files::CatalogFromStatx(st, info);
    const std::vector<engine::filetree::FileId> reading{engine::filetree::IdOf(info)};
    EXPECT_EQ(JudgeLink(link.string(), LinkWalk{{}, &reading}).kind, LinkKind::kLoop);
}

// The system's "too many levels" names a loop and a long chain alike; only the loop leads
// back to a link already passed.
TEST(LinksLoop, ALoopLeadsBackAChainOfAnyLengthDoesNot) {
    testsupport::TempDir dir;
    const fs::path file = dir.WriteFile("file.txt", "x");
    // chain0 -> chain1 -> ... -> chain99 -> file.txt, each link relative.
    for (int i = 0; i < 100; ++i)
        fs::create_symlink(i == 99 ? "file.txt" : "chain" + std::to_string(i + 1),
                           dir.Path() / ("chain" + std::to_string(i)));
    fs::create_symlink("loop", dir.Path() / "loop");
    fs::create_symlink("pong", dir.Path() / "ping");
    fs::create_symlink("./ping", dir.Path() / "pong");
    fs::create_symlink("chain0", dir.Path() / "into-chain");
    fs::create_symlink("ping", dir.Path() / "into-loop");
    fs::create_directory(dir.Path() / "sub");
    fs::create_symlink("../loop", dir.Path() / "sub" / "up-to-loop");
    const struct {
        const char* path;
        bool loops;
    } cases[] = {
        {"chain0", false},   {"chain60", false},    {"into-chain", false},
        {"loop", true},      {"ping", true},        {"into-loop", true},
        {"sub/up-to-loop", true}, {"file.txt", false}, {"absent", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = (dir.Path() / c.path).string();
        EXPECT_EQ(engine::filetree::LinksLoop(path), c.loops);
    }
    struct stat st {};
    EXPECT_NE(::stat((dir.Path() / "chain0").c_str(), &st), 0) << "the system gives up first";
    EXPECT_EQ(errno, ELOOP);
}

// The windows' folder read: a link the rule follows is its target, under the link's name,
// read through the link; one it does not follow stays one item standing for the link.
TEST_F(LinkRuleTest, TheWindowsFolderReadTakesEachLinkByTheRule) {
    FS_Node* root = initNode(nullptr, "root", nullptr, false);
    engine::filetree::FolderReadRules rules;
    rules.specialFilesAsItems = true;
    const auto read = engine::filetree::ReadFolderInto(Data().string(), nullptr, root, rules);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.leftOut, 0u);
    const auto child = [&](FS_Node* folder, const char* title) -> FS_Node* {
        for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
            if (std::string(GetTitleNode(GetChildNodeAtIndex(folder, i))) == title)
                return GetChildNodeAtIndex(folder, i);
        return nullptr;
    };
    for (const Case& c : kCases) {
        if (c.boundToData)
            continue;
        SCOPED_TRACE(c.what);
        FS_Node* node = child(root, c.link);
        ASSERT_NE(node, nullptr);
        const FSRef* ref = GetNodeFSRef(node);
        EXPECT_EQ(ref->designatesLink, !IsFollowed(c.kind) && c.kind != LinkKind::kNotALink);
        EXPECT_EQ(node->IsSymbolic(), ref->designatesLink);
        EXPECT_EQ(ref->path, (Data() / c.link).string());
    }
    EXPECT_EQ(dataActualSizeNode(child(root, "abs")),
              fs::file_size(dir.Path() / "elsewhere/b.txt"));
    EXPECT_EQ(dataActualSizeNode(child(root, "rel")), fs::file_size(Data() / "a.txt"));
    ASSERT_NE(child(child(root, "pics"), "p.jpg"), nullptr);
    EXPECT_EQ(std::string(GetFullPathNameNode(child(child(root, "dir"), "deep.txt"))),
              (Data() / "dir" / "deep.txt").string());
    EXPECT_EQ(GetNumberOfChildren(child(root, "up")), 0u);
    termNode(root);
}

}  // namespace
}  // namespace linkruletest
