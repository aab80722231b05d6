// The rules of the checks before a burn, without windows: the space and limit rule as a
// table, and the link check's walks on a worker (also under ThreadSanitizer).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/FolderReader.h"
#include "GUI/ProjectWindow/BurnRun/SourceLinks.h"
#include "GUI/ProjectWindow/BurnRun/SpaceCheck.h"
#include "tests/support/HostileFolders.h"
#include "tests/support/TempDir.h"

namespace burncheckrules {
namespace {

using gui::SizePassKind;
using gui::SpaceFigures;
using gui::SpaceVerdict;
// ---- the space and limit rule ----

SpaceFigures Recorder(uint32_t needed, uint32_t free) {
    // A job for a disc with overburning fully allowed, so a case can switch off one condition and
    // know that this one decides. The allowance of 2250 blocks is 30 seconds at 75 blocks each.
    SpaceFigures job;
    job.blocksNeeded = needed;
    job.hasDisc = true;
    job.freeBlocks = free;
    job.overburnSwitch = true;
    job.driveOverburns = true;
    job.overburnBlocks = 2250;
    job.formatType = 2;
    return job;
}

// A job written to an image file, where need and free space are counted in bytes instead of
// blocks. No disc fields are set.
SpaceFigures Image(uint64_t bytes, uint64_t free, SizePassKind pass = SizePassKind::Data) {
    SpaceFigures job;
    job.pass = pass;
    job.imageDestination = true;
    job.imageBytes = bytes;
    job.freeBytes = free;
    job.formatType = 2;
    return job;
}

// Pairs values on both sides of a limit, so that a < turned into <= fails a named case. The video
// image cases use a margin of 20,971,520 bytes: the largest image that fits is 734,003,200 -
// 20,971,520 = 713,031,680 bytes, and free space equal to image plus margin is too little.
TEST(SpaceCheck, EveryEdgeOfTheRule) {
    struct Case {
        const char* what;
        SpaceFigures job;
        SpaceVerdict verdict;
    };
    // An image needs strictly less than the free space: 999 + 10,485,760 is one below it and fits,
    // while 1000 + 10,485,760 equals it and does not. Blocks on a disc may fill it exactly, and
    // the allowance is inclusive too: 1000 + 2250 = 3250 still fits by overburning, 3251 does not.
    std::vector<Case> cases = {
        {"image + margin equal to free", Image(1000, 1000 + 10'485'760),
         SpaceVerdict::NotEnoughSpace},
        {"image + margin one below free", Image(999, 1000 + 10'485'760), SpaceVerdict::Fits},
        {"free space unreadable", Image(1, 0), SpaceVerdict::NotEnoughSpace},
        {"blocks equal to free", Recorder(1000, 1000), SpaceVerdict::Fits},
        {"free + allowance", Recorder(3250, 1000), SpaceVerdict::FitsByOverburning},
        {"one past the allowance", Recorder(3251, 1000), SpaceVerdict::NotEnoughSpace},
        {"no disc",
         [] {
             // One block against 1000 free would fit easily, so only the absent disc can cause the
             // refusal.
             SpaceFigures job = Recorder(1, 1000);
             job.hasDisc = false;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"overburn switched off",
         [] {
             // One block too many, which the allowance of 2250 would cover; the switch alone turns
             // the verdict.
             SpaceFigures job = Recorder(1001, 1000);
             job.overburnSwitch = false;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"drive cannot overburn",
         [] {
             SpaceFigures job = Recorder(1001, 1000);
             job.driveOverburns = false;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"negative allowance counts 0",
         [] {
             // Read as an unsigned number, -500 would be an enormous allowance and this job would
             // fit.
             SpaceFigures job = Recorder(1001, 1000);
             job.overburnBlocks = -500;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"DVD in the audio pass: no question",
         [] {
             // The same one-block excess as in the data pass case below, but here a DVD gets a
             // plain refusal and not the overburn verdict.
             SpaceFigures job = Recorder(1001, 1000);
             job.pass = SizePassKind::Audio;
             job.discIsDvd = true;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"DVD in the video pass: no question",
         [] {
             SpaceFigures job = Recorder(1001, 1000);
             job.pass = SizePassKind::Video;
             job.discIsDvd = true;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"DVD in the data pass: the question",
         [] {
             // The pass is left at its default, and the DVD flag does not prevent overburning
             // here.
             SpaceFigures job = Recorder(1001, 1000);
             job.discIsDvd = true;
             return job;
         }(),
         SpaceVerdict::FitsByOverburning},
        {"HFS at the limit",
         [] {
             // Unlimited free space leaves the HFS limit as the only thing that can refuse. The
             // limit of 706,314,240 bytes is 344,880 blocks of 2048 bytes, the figure the block
             // cases use.
             SpaceFigures job = Image(706'314'240, UINT64_MAX);
             job.formatType = 1;
             return job;
         }(),
         SpaceVerdict::Fits},
        {"HFS one byte more",
         [] {
             SpaceFigures job = Image(706'314'241, UINT64_MAX);
             job.formatType = 1;
             return job;
         }(),
         SpaceVerdict::HfsLimit},
        {"HFS blocks at the limit",
         [] {
             // The limit in blocks, with 400,000 free so that neither this job nor the next one
             // runs out of space.
             SpaceFigures job = Recorder(344'880, 400'000);
             job.formatType = 1;
             return job;
         }(),
         SpaceVerdict::Fits},
        {"HFS blocks one more",
         [] {
             SpaceFigures job = Recorder(344'881, 400'000);
             job.formatType = 1;
             return job;
         }(),
         SpaceVerdict::HfsLimit},
        {"video image at its limit",
         Image(734'003'200 - 20'971'520, UINT64_MAX, SizePassKind::Video), SpaceVerdict::Fits},
        {"video image one byte more",
         Image(734'003'200 - 20'971'519, UINT64_MAX, SizePassKind::Video),
         SpaceVerdict::ImageTooBig},
        {"video image needs more free than it is",
         Image(100, 100 + 20'971'520, SizePassKind::Video), SpaceVerdict::NotEnoughSpace},
    };
    // The fork limit: formats with ISO 9660 or Joliet, never UDF (8) or HFS alone (1).
    for (const uint32_t format : {0x200u, 0x100u, 0x202u, 8u, 1u, 2u}) {
        // The largest size that 32 bits can hold, 2^32 - 1, and one byte more. Only the second may
        // be refused.
        for (const uint64_t fork : {uint64_t{4'294'967'295}, uint64_t{4'294'967'296}}) {
            // Ten blocks in a million free keep the space rule out of the result, whatever the
            // fork size says.
            SpaceFigures job = Recorder(10, 1'000'000);
            job.formatType = format;
            job.biggestForkBytes = fork;
            // The mask picks out 0x200, 0x100 and 0x202 and misses 8, 1 and 2, so three of the
            // twelve added cases expect the limit.
            const bool iso = (format & 0xF00) != 0;
            cases.push_back(
                {"fork limit", job,
                 iso && fork > 4'294'967'295 ? SpaceVerdict::Iso9660Limit : SpaceVerdict::Fits});
        }
    }
    // The format is traced as well, because the fork cases all share one name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.job.formatType);
        EXPECT_EQ(gui::checkSpace(c.job), c.verdict);
    }
    // The arguments are minutes, seconds and frames: 30 seconds give 30 * 75 = 2250 blocks, and
    // 1:02:03 gives 4500 + 150 + 3 = 4653. A negative time counts as no allowance.
    EXPECT_EQ(gui::overburnAllowanceBlocks(0, 30, 0), 2250u);
    EXPECT_EQ(gui::overburnAllowanceBlocks(-1, 0, 0), 0u);
    EXPECT_EQ(gui::overburnAllowanceBlocks(1, 2, 3), 4500u + 150u + 3u);
}

// ---- the walks, on a worker as in the windows ----

class SourceLinksTest : public ::testing::Test {
  protected:
    // The node is made from the path as it is on disk at that moment, so a test must create the
    // file first and change it only afterwards. The pointer returned is used to recognise the node
    // in the results, and the tree is ended by the fixture's destructor.
    FS_Node* Add(const std::filesystem::path& path, FS_Node* parent = nullptr) {
        FS_Node* node = initNode(path.c_str(), path.filename().c_str(), nullptr, false);
        AddTreeNode(tree, node, parent);
        return node;
    }
    std::filesystem::path File(const char* name) { return dir.WriteFile(name, "x"); }
    testsupport::TempDir dir;
    // The destructor's body runs before the members are destroyed, so the tree is ended while the
    // directory still exists.
    FS_Tree* tree = initTree(initNode(nullptr, "Root", nullptr, false));
    ~SourceLinksTest() override { termTree(tree); }
};

// Every item that would not reach the disc as it was added is found, with why: a file gone,
// a link loop, a link to nothing (each would be burnt as the link's text), a file that grew
// or shrank since it was added.
TEST_F(SourceLinksTest, GoneFilesBrokenLinksAndChangedFilesAreFound) {
    // The unchanged file is absent from the expected results, so reporting it would fail the test.
    // It is also where the long chain of links ends.
    Add(File("kept.txt"));
    const std::filesystem::path gone = File("gone.txt");
    const std::filesystem::path grown = File("grown.bin");
    const std::filesystem::path shrunk = dir.WriteFile("shrunk.bin", std::string(100000, 's'));
    const std::filesystem::path loopA = dir.Path() / "loopA", loopB = dir.Path() / "loopB",
                                dangling = dir.Path() / "dangling";
    // A link can be created before its target exists, which allows the two to point at each other.
    std::filesystem::create_symlink(loopB, loopA);
    std::filesystem::create_symlink(loopA, loopB);
    std::filesystem::create_symlink(dir.Path() / "nowhere", dangling);
    // chain0 -> chain1 -> ... -> chain99 -> kept.txt: longer than the system follows.
    for (int i = 0; i < 100; ++i)
        std::filesystem::create_symlink(i == 99 ? "kept.txt" : "chain" + std::to_string(i + 1),
                                        dir.Path() / ("chain" + std::to_string(i)));
    struct Case {
        FS_Node* node;
        gui::SourceProblem problem;
        const char* why;
    };
    // The nodes are added while this table is being initialised, so every file still has its first
    // content here. The removal, growth and shrinking come after it.
    const Case cases[] = {
        {Add(gone), gui::SourceProblem::kMissing, ""},
        {Add(grown), gui::SourceProblem::kChanged, "File Changed"},
        {Add(shrunk), gui::SourceProblem::kChanged, "File Changed"},
        {Add(loopA), gui::SourceProblem::kLinkLoop, "Link Loop"},
        {Add(dir.Path() / "chain0"), gui::SourceProblem::kLinkChain, "Link Chain Too Long"},
        {Add(dangling), gui::SourceProblem::kDanglingLink, "Dangling Link"},
    };
    // From here the disk differs from what was added: one file is gone, one went from 1 to 60000
    // bytes and one from 100000 to 300.
    std::filesystem::remove(gone);
    dir.WriteFile("grown.bin", std::string(60000, 'g'));
    std::filesystem::resize_file(shrunk, 300);

    std::vector<FS_Node*> missing;
    std::atomic<bool> cancel{false};
    // The worker is joined before the vector is read, so the vector needs no lock. The null
    // argument means that no progress is reported.
    std::thread worker([&] { gui::findMissingInTree(tree, missing, cancel, nullptr); });
    worker.join();
    std::vector<FS_Node*> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(GetTitleNode(c.node));
        expected.push_back(c.node);
        // The reason is asked of the node after the walk. A file that is simply gone has an empty
        // text; the other problems have one.
        EXPECT_EQ(gui::sourceProblemOf(c.node), c.problem);
        EXPECT_EQ(gui::sourceProblemText(c.node), QString::fromLatin1(c.why));
    }
    // Sorting both by address leaves the order of the walk out of the comparison, while an item
    // reported twice would still show.
    std::sort(expected.begin(), expected.end());
    std::sort(missing.begin(), missing.end());
    EXPECT_EQ(missing, expected);

    // Where the sizes are not yet planned (an MP3 disc's encoded files), a size is no problem.
    missing.clear();
    // The final false turns the size comparison off. The grown and the shrunk file drop out, which
    // leaves 6 - 2 = 4 items.
    std::thread unplanned(
        [&] { gui::findMissingInTree(tree, missing, cancel, nullptr, 0, false); });
    unplanned.join();
    EXPECT_EQ(missing.size(), 4u);

    // A track whose path is such a link is missing; so is one that names a pipe or a link to
    // a device, which holds no track; a file there is not.
    FS_List* list = initList();
    // Opening a pipe for reading normally blocks until a writer appears, so a check that simply
    // opened each track would hang here.
    const auto pipe = dir.Path() / "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto zero = dir.Path() / "zero.wav";
    std::filesystem::create_symlink("/dev/zero", zero);
    const auto plain = dir.WriteFile("plain.wav", "bytes");
    std::vector<FS_Node*> expectedTracks;
    for (const std::filesystem::path& path : {dangling, pipe, zero, plain}) {
        FS_Node* track = initNode(path.c_str(), "track", nullptr, false);
        AppendItem(list, track);
        if (path != plain)
            expectedTracks.push_back(track);
    }
    std::vector<FS_Node*> tracks;
    gui::findMissingInList(list, tracks);
    // Compared without sorting, so the missing tracks must come back in list order. This has to
    // happen before the list is cleared, as both vectors hold pointers to its nodes.
    EXPECT_EQ(tracks, expectedTracks);
    ClearList(list, true);
    termList(list);
}

// The result of a burn that found source files other than laid out names each file and what
// changed; beyond ten, how many more.
TEST(SourceLinks, TheResultNamesEachChangedFile) {
    // One problem of each size change, so that the two wordings can be told apart.
    std::vector<FS_SourceProblem> problems(2);
    problems[0].path = "/src/grown.bin";
    problems[0].kind = FS_SourceProblemKind::kGrew;
    problems[0].plannedBytes = 10000;
    problems[0].actualBytes = 60000;
    problems[1].path = "/src/shrunk.bin";
    problems[1].kind = FS_SourceProblemKind::kShrank;
    problems[1].plannedBytes = 100000;
    problems[1].actualBytes = 300;
    // There is one line per problem, with no newline at the end. The engine's own text is used
    // only when the list is empty.
    EXPECT_EQ(gui::sourceProblemsText(problems, QStringLiteral("engine text")),
              QStringLiteral("Source File Grew\nSource File Shrank"));
    EXPECT_EQ(gui::sourceProblemsText({}, QStringLiteral("engine text")),
              QStringLiteral("engine text"));
    problems.resize(12, problems[0]);
    // Twelve problems give ten lines and one more for the remaining two: eleven lines, so ten
    // newlines.
    EXPECT_EQ(gui::sourceProblemsText(problems, {}).count(u'\n'), 10);
}

// Its title says that files changed where they did, not that they could not be found.
TEST(SourceLinks, TheResultsTitleSaysAFileChanged) {
    // Only path and kind are filled in, as the sizes play no part in the titles expected below.
    const auto problem = [](FS_SourceProblemKind kind) {
        FS_SourceProblem made;
        made.path = "/src/file.bin";
        made.kind = kind;
        return made;
    };
    const FS_SourceProblem grew = problem(FS_SourceProblemKind::kGrew);
    const FS_SourceProblem shrank = problem(FS_SourceProblemKind::kShrank);
    const FS_SourceProblem gone = problem(FS_SourceProblemKind::kMissing);
    const FS_SourceProblem unread = problem(FS_SourceProblemKind::kReadFailed);
    // A file that grew or shrank changes the title, and a missing or unread one beside it selects
    // the combined wording, in whichever order they come. With no size change at all, or no
    // problem, the engine's title stays.
    const struct {
        std::vector<FS_SourceProblem> problems;
        const char* title;
    } cases[] = {
        {{grew}, "Source Files Changed Title"},
        {{grew, shrank}, "Source Files Changed Title"},
        {{gone, grew}, "Source Files Changed Or Unread Title"},
        {{unread, shrank}, "Source Files Changed Or Unread Title"},
        {{gone, unread}, "engine title"},
        {{}, "engine title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(gui::sourceProblemsTitle(c.problems, QStringLiteral("engine title")),
                  QString::fromLatin1(c.title));
    }
}

// The windows' read of a folder and the checks' walk, both on workers: every item no disc
// can hold is listed, nothing else.
TEST(SourceLinks, WhatAFolderReadOnAWorkerKeepsAsItemsTheChecksList) {
    // Each case gets its own directory and tree, so one planted item cannot show up in the results
    // of another.
    for (const testsupport::HostileFolderCase& c : testsupport::HostileFolderCases()) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::filesystem::path src = testsupport::MakeHostileSource(dir.Path());
        if (!c.plant(src))
            continue;  // device nodes only where the tests run as root
        FS_Tree* tree = initTree(initNode(nullptr, "Root", nullptr, false));
        std::vector<FS_Node*> missing;
        std::atomic<bool> cancel{false};
        std::thread worker([&] {
            // This rule makes the reader keep special files as items, so that the walk after it
            // has them to report.
            engine::filetree::FolderReadRules rules;
            rules.specialFilesAsItems = true;
            // Reading and checking run one after the other on the same worker, since the walk
            // needs the finished tree.
            engine::filetree::ReadFolderInto(src.string(), tree, GetRootTreeNode(tree), rules);
            gui::findMissingInTree(tree, missing, cancel, nullptr);
        });
        worker.join();
        // The paths are copied into strings, which stay valid after the tree is ended.
        std::vector<std::string> listed;
        for (FS_Node* node : missing)
            listed.emplace_back(GetFullPathNameNode(node));
        // Just these two kinds expect the planted item to be listed; for the others the list must
        // be empty.
        const bool named = c.window == testsupport::WindowItem::kNotRegular ||
                           c.window == testsupport::WindowItem::kLoop;
        EXPECT_EQ(listed, named ? std::vector<std::string>{(src / c.item).string()}
                                : std::vector<std::string>{});
        // This test has no fixture to end the tree, so each round does it after the last use of
        // its nodes.
        termTree(tree);
    }
}

// Progress is told after every 50 items. The callback cancels at 100, so of the four reports that
// 200 files would give, those at 150 and 200 must not come.
TEST_F(SourceLinksTest, ACancelStopsAWalkThatShowsProgress) {
    for (int i = 0; i < 200; ++i)
        Add(File(("f" + std::to_string(i)).c_str()));
    std::vector<FS_Node*> missing;
    std::atomic<bool> cancel{false};
    std::vector<uint32_t> told;
    // Runs on the worker. The flag it sets is atomic, and the vector it fills is read only after
    // the join.
    gui::LinkCheckProgress progress = [&](uint32_t examined, const char*) {
        told.push_back(examined);
        if (examined == 100)
            cancel = true;
    };
    std::thread worker([&] { gui::findMissingInTree(tree, missing, cancel, &progress); });
    worker.join();
    EXPECT_EQ(told, (std::vector<uint32_t>{50, 100}));
    // The count goes over the tree itself, so it still finds all 200 files after the cancelled
    // walk.
    EXPECT_EQ(gui::countTreeFiles(tree), 200u);
}

}  // namespace
}  // namespace burncheckrules
