// imagetool on the engine paths the windows take, against described drives: a burn that
// imports the previous session, erasing, and the sessions of a state file.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

// Runs imagetool through the described drives, which the emulated:N names need. The list is taken
// by value, so putting the program's path in front leaves the caller's copy alone.
isotest::ToolResult Imagetool(const EmulatedDrives& drives, std::vector<std::string> args) {
    args.insert(args.begin(), isotest::ImagetoolPath().string());
    return drives.Run(args);
}

// The two folders share no file, so finding both names in the second session shows that --import 1
// brought the first one in.
TEST(ImagetoolPaths, BurnImportsThePreviousSession) {
    EmulatedDrives drives{{"dvd-recorder", "medium blank dvd+r"}};
    const auto one = drives.Dir() / "one";
    const auto two = drives.Dir() / "two";
    std::filesystem::create_directories(one / "docs");
    std::filesystem::create_directories(two);
    std::ofstream(one / "docs" / "old.txt") << std::string(200000, 'o');
    std::ofstream(two / "new.txt") << "new\n";
    const auto first =
        Imagetool(drives, {"burn", "--format", "512", one.string(), "--to", "emulated:0"});
    ASSERT_EQ(first.exitCode, 0) << Output(first);
    // The state file is read directly here, with no drive involved. It holds the burn because the
    // medium is saved when the drive's last descriptor is closed.
    const auto listed = isotest::RunTool(
        {isotest::ImagetoolPath().string(), "sessions", "state:" + drives.StatePath(0).string()});
    EXPECT_NE(listed.output.find("sessions 1\nsession 1\t"), std::string::npos) << Output(listed);

    const auto second = Imagetool(
        drives, {"burn", "--format", "512", two.string(), "--to", "emulated:0", "--import", "1"});
    ASSERT_EQ(second.exitCode, 0) << Output(second);
    const auto toc =
        drives.Run({"xorriso", "-indev", "mmc:" + kDrive, "-toc", "-find", "/", "-type", "f"});
    for (const char* line : {"2 sessions", "'/docs/old.txt'", "'/new.txt'"})
        EXPECT_NE(toc.output.find(line), std::string::npos) << line << "\n" << Output(toc);
    // The start block is taken from xorriso's listing rather than computed, and the isoinfo calls
    // below use it to read the second session's own directory.
    const auto sessionTwo = NumberAfter(toc.output, "ISO session  :   2 ,");
    ASSERT_TRUE(sessionTwo) << toc.output;
    const std::string start = std::to_string(*sessionTwo);
    const auto exported = drives.Export(0);
    ASSERT_FALSE(exported.empty());
    const auto files = isotest::RunTool(
        {"isoinfo", "-f", "-J", "-i", (exported / "disc.iso").string(), "-T", start});
    EXPECT_NE(files.output.find("/docs/old.txt"), std::string::npos) << Output(files);
    EXPECT_NE(files.output.find("/new.txt"), std::string::npos) << Output(files);
    // A listed name proves only the directory entry; extracting the file shows that the imported
    // entry still points at the right blocks and length.
    const auto old = isotest::RunTool({"isoinfo", "-J", "-i", (exported / "disc.iso").string(),
                                       "-T", start, "-x", "/docs/old.txt"});
    EXPECT_EQ(old.output, std::string(200000, 'o'));

    // The disc holds two sessions by now, so number 7 must be turned down by name instead of being
    // burnt without an import.
    const auto missing = Imagetool(
        drives, {"burn", "--format", "512", two.string(), "--to", "emulated:0", "--import", "7"});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.errors.find("no such session"), std::string::npos) << Output(missing);
}

TEST(ImagetoolPaths, EraseLeavesEachRewritableKindBlank) {
    const struct {
        const char* kind;
        bool fast;
    } cases[] = {{"cd-rw", true}, {"cd-rw", false}, {"dvd-rw", true}, {"dvd+rw", false}};
    for (const auto& [kind, fast] : cases) {
        // A short disc keeps the full erase of a DVD+RW quick.
        EmulatedDrives drives{
            {"dvd-recorder", std::string("medium blank ") + kind + "\ncapacity 20000"}};
        const auto tree = drives.Dir() / "tree";
        std::filesystem::create_directories(tree);
        std::ofstream(tree / "a.txt") << std::string(100000, 'a');
        // Something has to be on the disc first, or the "sessions 0" check below would pass even
        // if the erase did nothing.
        ASSERT_EQ(
            Imagetool(drives, {"burn", "--format", "512", tree.string(), "--to", "emulated:0"})
                .exitCode,
            0)
            << kind;
        std::vector<std::string> erase = {"erase", "emulated:0"};
        // The option goes between the subcommand and the drive: erase --fast emulated:0.
        if (fast)
            erase.insert(erase.begin() + 1, "--fast");
        const auto run = Imagetool(drives, erase);
        EXPECT_EQ(run.exitCode, 0) << kind << fast << Output(run);
        const auto sessions = isotest::RunTool({isotest::ImagetoolPath().string(), "sessions",
                                                "state:" + drives.StatePath(0).string()});
        // The whole output is compared, so a session line left after the count fails too.
        EXPECT_EQ(sessions.output, "sessions 0\n") << kind << fast << Output(sessions);
    }
    // A write-once disc is refused for its kind, even while it is blank.
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"}};
    const auto refused = Imagetool(drives, {"erase", "emulated:0"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.errors.find("not rewritable"), std::string::npos) << Output(refused);
}

// A burn onto a recorder whose block 1500 fails with a medium error ends with a last line that
// names the failure as the recorder reported it and the block, at once and track at once.
TEST(ImagetoolPaths, AFailedWriteIsNamedOnTheLastLine) {
    for (const bool sao : {false, true}) {
        EmulatedDrives drives{{"cd-recorder", "medium blank cd-r\nwrite-error 1500 3/0C/00"}};
        const auto tree = drives.Dir() / "tree";
        std::filesystem::create_directories(tree);
        // 4,000,000 bytes fill 1954 blocks of 2048, so the burn cannot end before it reaches block
        // 1500.
        std::ofstream(tree / "big.bin") << std::string(4'000'000, 'b');
        std::vector<std::string> args = {"burn", "--format", "512", tree.string(), "--to",
                                         "emulated:0"};
        if (sao)
            args.emplace_back("--sao");
        const auto run = Imagetool(drives, args);
        EXPECT_NE(run.exitCode, 0) << Output(run);
        // The sense 3/0C/00 set in the drive's description comes back here in hexadecimal,
        // followed by its text.
        const std::string last = "result failed: WRITE(10) failed at block 1500: ((03h, 0ch, 00h), "
                                 "Medium Error, Write error)\n";
        // Without this check a shorter output would make the unsigned subtraction below wrap, and
        // substr would throw.
        ASSERT_GE(run.output.size(), last.size()) << Output(run);
        EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last) << Output(run);
    }
}

// Files that change while the burn streams: the writer held at block 0 while the reader is
// still in a leading file larger than the cache.
TEST(ImagetoolPaths, SourcesChangedWhileStreamingAreNamedAndTheDiscFinished) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"}};
    const auto tree = drives.Dir() / "tree";
    std::filesystem::create_directories(tree);
    std::ofstream(tree / "a-lead.bin").close();
    // Resizing sets the length, 32,972,800 bytes, without writing the data. The name sorts ahead
    // of the other three files, which keeps them unread while the lead file streams.
    std::filesystem::resize_file(tree / "a-lead.bin", 16'100 * 2048);  // more than the cache
    std::ofstream(tree / "shrinks.bin") << std::string(9000, 's');
    std::ofstream(tree / "grows.bin") << std::string(3000, 'g');
    std::ofstream(tree / "vanishes.txt") << "gone\n";
    const auto run = Imagetool(
        drives, {"burn", "--format", "512", tree.string(), "--to", "emulated:0", "--change-at", "0",
                 "--shrink", (tree / "shrinks.bin").string(), "--grow",
                 (tree / "grows.bin").string(), "--delete", (tree / "vanishes.txt").string()});
    // The run counts as failed although the disc is completed, because its content no longer
    // matches the sources.
    EXPECT_NE(run.exitCode, 0) << Output(run);
    // All three changes must be reported, each with its path, so stopping at the first one found
    // would fail here.
    for (const std::string& line :
         {std::string("source files changed at block 0"), std::string("writer 1 error -1322"),
          "source file shrank: " + (tree / "shrinks.bin").string(),
          "source file grew: " + (tree / "grows.bin").string(),
          "source file missing: " + (tree / "vanishes.txt").string(), std::string("result failed")})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << Output(run);
    // The disc is finished as planned: one closed session that reads back.
    const auto toc = drives.Run({"xorriso", "-indev", "mmc:" + kDrive, "-toc"});
    // A session listed at block 0 means that xorriso found a readable file system there despite
    // the changed files.
    EXPECT_NE(toc.output.find("1 session"), std::string::npos) << Output(toc);
    EXPECT_NE(toc.output.find("ISO session  :   1 ,         0 ,"), std::string::npos)
        << Output(toc);
}

// Needs no drive, so the tool is run directly. Asking for help must succeed with exit code 0, and
// the text must cover the erase, import and drive syntax used by the tests above.
TEST(ImagetoolPaths, HelpIsASubcommand) {
    const auto help = isotest::RunTool({isotest::ImagetoolPath().string(), "help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* line : {"usage: imagetool", "erase [--fast]", "--import N", "emulated:N"})
        EXPECT_NE(help.output.find(line), std::string::npos) << line << help.output;
}

}  // namespace
}  // namespace tooltest
