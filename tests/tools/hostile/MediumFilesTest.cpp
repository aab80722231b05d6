// State files and their blocks as users leave them: cut short, their blocks missing or short,
// reached through a link, or claiming more blocks than any disc of their kind holds.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/hostile/HostileRun.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// A CD with one data session, in a state file.
class WrittenMedium : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests may rely on a finished
    // burn and on both the state file and the blocks file beside it.
    void SetUp() override {
        state_ = dir_.Path() / "cd.state";
        ASSERT_EQ(Imagetool({"medium", "new", "cd-r", state_.string()}).exitCode, 0);
        const auto r = Imagetool({"burn", "--format", "256", MakeSourceFolder(dir_.Path()).string(),
                                  "--to", "state:" + state_.string()});
        ASSERT_EQ(r.exitCode, 0) << Output(r);
        blocks_ = state_.string() + ".blocks";
    }
    // `into` names a folder inside the temporary one; the tests look for disc.bin in it. Two
    // exports in one test need different names to be compared afterwards.
    isotest::ToolResult Export(const fs::path& state, const std::string& into) {
        return Imagetool({"medium", "export", state.string(), (dir_.Path() / into).string()});
    }

    testsupport::TempDir dir_;
    fs::path state_, blocks_;
};

// Each case writes its own pair of state and blocks files and exports it. The first case is the
// undamaged pair, which must succeed: it shows that the later refusals come from the damage and
// not from moving the files to a new name.
TEST_F(WrittenMedium, ExportsFailOnStatesTheyCannotTrust) {
    const std::string text = ReadFile(state_);
    const std::string blocks = ReadFile(blocks_);
    // The cut below drops the last four characters, \"end\" and its newline. This check makes sure
    // they are exactly that line, so the shortened text still ends in a complete line and lacks
    // only the end mark.
    ASSERT_TRUE(text.ends_with("\nend\n"));
    struct Case {
        const char* what;
        std::string state;       // the state file's text
        // An empty string differs from \"-\": it makes a blocks file of zero bytes.
        std::string blockBytes;  // the blocks file's, or "-" for none
        // Part of the expected error text; nullptr means the export must succeed.
        const char* error;
    } const cases[] = {
        {"the state as saved", text, blocks, nullptr},
        {"a state cut short", text.substr(0, text.size() - 4), blocks, "cut short"},
        {"no blocks file", text, "-", "blocks file is missing"},
        {"a short blocks file", text, blocks.substr(0, blocks.size() / 2), "shorter"},
        {"a lead-out beyond any CD",
         "quillmar-medium 1\nprofile 9\nstatus 2\nsession 1 1 1 460000 0\n"
         "track 1 1 0 460000 0 0 0 0\nend\n",
         "", "do not agree"},
    };
    for (const Case& c : cases) {
        const fs::path state = dir_.Path() / "case.state";
        const std::string caseBlocks = state.string() + ".blocks";
        WriteBytes(state, c.state);
        // The cases share one name, so the blocks of the case before must go, or the case without
        // a blocks file would find them.
        fs::remove(caseBlocks);
        if (c.blockBytes != "-")
            WriteBytes(caseBlocks, c.blockBytes);
        // The first case leaves a disc.bin behind, which would fail the check below that a refused
        // export writes none.
        fs::remove_all(dir_.Path() / "out");
        const auto r = Export(state, "out");
        if (c.error == nullptr) {
            EXPECT_EQ(r.exitCode, 0) << c.what << Output(r);
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << c.what << Output(r);
        EXPECT_NE(r.errors.find(c.error), std::string::npos) << c.what << Output(r);
        EXPECT_FALSE(fs::exists(dir_.Path() / "out" / "disc.bin")) << c.what;
        // Both sides must agree: a blocks file that was absent is still absent, and one that was
        // written is still there.
        EXPECT_EQ(c.blockBytes == "-", KindOf(caseBlocks) == Node::Missing)
            << c.what << ": a blocks file was made";
    }
}

TEST_F(WrittenMedium, AStateReachedThroughALinkReadsTheBlocksBesideTheRealFile) {
    const fs::path link = dir_.Path() / "link.state";
    // The link has another name than its target, so a blocks path built from the link's own name
    // would be link.state.blocks, which does not exist.
    fs::create_symlink(state_, link);
    const auto direct = Export(state_, "direct"), linked = Export(link, "linked");
    ASSERT_EQ(direct.exitCode, 0) << Output(direct);
    ASSERT_EQ(linked.exitCode, 0) << Output(linked);
    EXPECT_EQ(ReadFile(dir_.Path() / "linked" / "disc.bin"),
              ReadFile(dir_.Path() / "direct" / "disc.bin"));
    EXPECT_EQ(KindOf(link.string() + ".blocks"), Node::Missing);
}

TEST(HostileMediumFiles, AnImportedSheetsBlocksAreNoWiderThanTheOwners) {
    testsupport::TempDir dir;
    WriteBytes(dir.Path() / "a.cue",
               "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    WriteBytes(dir.Path() / "a.bin", std::string(300 * 2352, 's'));
    ::chmod((dir.Path() / "a.bin").c_str(), 0640);
    const fs::path state = dir.Path() / "a.state";
    const auto r = Imagetool({"medium", "import", (dir.Path() / "a.cue").string(), state.string()});
    ASSERT_EQ(r.exitCode, 0) << Output(r);
    struct stat st {};
    ASSERT_EQ(::stat((state.string() + ".blocks").c_str(), &st), 0);
    // The mask drops the file type bits. The bin is readable by its group (0640), and that bit
    // must not carry over to the blocks.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace hostile
