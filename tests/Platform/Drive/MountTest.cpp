#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Platform/Drive/MountService.h"
#include "Platform/Drive/MountTable.h"
#include "Platform/Drive/ProgramRunner.h"
#include "tests/support/HangingTool.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::drive;

const char* kMountinfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "40 22 11:0 / /media/user/MY\\040DISC ro,nosuid shared:20 - iso9660 /dev/sr0 ro\n"
    "41 22 11:0 / /mnt/second ro - udf /dev/sr0 ro\n"
    "42 22 11:1 / /mnt/other ro master:3 shared:9 - iso9660 /dev/sr1 ro\n"
    "broken line\n";

TEST(MountTableTest, FindsEveryMountOfADevice) {
    EXPECT_EQ(MountPointsOf(kMountinfo, "/dev/sr0"),
              (std::vector<std::string>{"/media/user/MY DISC", "/mnt/second"}));
    EXPECT_EQ(MountPointsOf(kMountinfo, "/dev/sr1"), std::vector<std::string>{"/mnt/other"});
    EXPECT_TRUE(MountPointsOf(kMountinfo, "/dev/sr2").empty());
    EXPECT_TRUE(MountPointsOf("", "/dev/sr0").empty());
}

TEST(MountTableTest, LinksToTheDeviceCount) {
    testsupport::TempDir dir;
    const auto node = dir.WriteFile("sr7", "");
    const auto link = dir.Path() / "cdrom";
    std::filesystem::create_symlink(node, link);
    const std::string info = "50 22 11:7 / /mnt/cd ro - iso9660 " + link.string() + " ro\n";
    EXPECT_EQ(MountPointsOf(info, node.string()), std::vector<std::string>{"/mnt/cd"});
}

TEST(MountServiceTest, CommandsAreArgumentVectors) {
    const std::string tricky = "/dev/sr0; touch /tmp/x";
    auto unmount = UnmountCommands(tricky, true);
    ASSERT_EQ(unmount.size(), 2u);
    EXPECT_EQ(unmount[0], (ArgumentVector{"udisksctl", "unmount", "--no-user-interaction",
                                          "--block-device", tricky}));
    EXPECT_EQ(unmount[1], (ArgumentVector{"umount", "--", tricky}));
    EXPECT_EQ(UnmountCommands("/dev/sr0", false).size(), 1u);
    EXPECT_EQ(MountCommands("/dev/sr0", true)[0][1], "mount");
    EXPECT_EQ(EjectCommands("/dev/sr0")[0], (ArgumentVector{"eject", "--", "/dev/sr0"}));
}

TEST(MountServiceTest, NothingMountedIsSuccess) {
    SystemMountService mounts;
    EXPECT_TRUE(mounts.Unmount("/dev/quillmar-no-such-node"));
    EXPECT_TRUE(mounts.Unmount(""));
}

TEST(ProgramRunnerTest, RunsWithoutAShell) {
    testsupport::TempDir dir;
    const auto marker = dir.Path() / "made";
    EXPECT_EQ(RunProgram({"true"}), 0);
    EXPECT_EQ(RunProgram({"false"}), 1);
    EXPECT_EQ(RunProgram({"quillmar-no-such-program"}), -1);
    EXPECT_EQ(RunProgram({}), -1);
    // A shell would run the second command; an argument vector hands it to echo as text.
    EXPECT_EQ(RunProgram({"echo", "x; touch " + marker.string()}), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(ProgramOnPath("true"));
    EXPECT_FALSE(ProgramOnPath("quillmar-no-such-program"));
}

TEST(ProgramRunnerTest, AProgramThatNeverEndsIsKilledAndReapedAfterTheBound) {
    testsupport::TempDir dir;
    testsupport::WriteHangingTool(dir.Path(), "hang");
    testsupport::HeldClock clock;
    engine::ScopedClock useClock(clock);
    int result = 0;
    std::thread runner([&] { result = RunProgram({(dir.Path() / "hang").string()}, 5000); });
    const pid_t pid = testsupport::AwaitHangingTool(dir.Path(), "hang");
    clock.AwaitSleeper();
    clock.Advance(4999);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(testsupport::ProcessExists(pid));  // not before the bound
    clock.Advance(1);
    runner.join();
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(testsupport::ProcessExists(pid));  // killed, and no zombie left behind
}

TEST(MountServiceTest, HangingToolsAnswerFailureOnceTheBoundHasPassed) {
    testsupport::TempDir dir;
    for (const char* tool : {"udisksctl", "umount", "mount"})
        testsupport::WriteHangingTool(dir.Path(), tool);
    testsupport::ScopedPath path(dir.Path().string());
    engine::ManualClock clock;
    engine::ScopedClock useClock(clock);
    SystemMountService mounts(
        [](const std::string&) { return std::vector<std::string>{"/mnt/x"}; });
    EXPECT_FALSE(mounts.Unmount("/dev/sr0"));
    EXPECT_GE(clock.NowMs(), 2 * kProgramTimeoutMs);  // udisksctl, then umount, each bounded
    EXPECT_TRUE(mounts.Mount("/dev/sr0"));            // mounted already: no tool runs
}

}  // namespace
