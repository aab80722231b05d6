#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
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
    EXPECT_EQ(mounts.Unmount("/dev/quillmar-no-such-node"), MountAnswer::Done);
    EXPECT_EQ(mounts.Unmount(""), MountAnswer::Done);
    EXPECT_EQ(mounts.Mount(""), MountAnswer::Failed);
    EXPECT_EQ(mounts.Eject(""), MountAnswer::Failed);
    EXPECT_FALSE(mounts.IsMounted("/dev/quillmar-no-such-node"));
    EXPECT_FALSE(mounts.IsMounted(""));
    SystemMountService mounted([](const std::string&) { return std::vector<std::string>{"/x"}; });
    EXPECT_TRUE(mounted.IsMounted("/dev/sr0"));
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

// Time stands while the tools of `dir` that never end are not running, and passes any bound
// once one of them is: quick tools end on their own, hanging ones run out of time at once.
class HangingToolsClock final : public engine::Clock {
  public:
    explicit HangingToolsClock(std::filesystem::path dir) : dir_(std::move(dir)) {}
    uint64_t NowMs() override { return now_; }
    void SleepMs(uint32_t /*ms*/) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (AHangingToolRuns())
            now_ += kProgramTimeoutMs;
    }

  private:
    bool AHangingToolRuns() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (entry.path().extension() != ".pid")
                continue;
            const pid_t pid = testsupport::HangingToolPid(dir_, entry.path().stem().string());
            if (pid != 0 && testsupport::ProcessExists(pid))
                return true;
        }
        return false;
    }
    std::filesystem::path dir_;
    uint64_t now_ = 0;
};

TEST(ProgramRunnerTest, OnlyARunPastItsBoundCountsAsTimedOut) {
    testsupport::TempDir dir;
    testsupport::WriteHangingTool(dir.Path(), "hang");
    HangingToolsClock clock(dir.Path());
    engine::ScopedClock useClock(clock);
    struct Case {
        std::vector<std::string> argv;
        int result;
        bool timedOut;
    };
    const Case cases[] = {
        {{"true"}, 0, false},
        {{"false"}, 1, false},
        {{"quillmar-no-such-program"}, -1, false},
        {{(dir.Path() / "hang").string()}, -1, true},
    };
    for (const Case& c : cases) {
        bool timedOut = !c.timedOut;
        EXPECT_EQ(RunProgram(c.argv, kProgramTimeoutMs, &timedOut), c.result) << c.argv[0];
        EXPECT_EQ(timedOut, c.timedOut) << c.argv[0];
    }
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
    EXPECT_EQ(mounts.Unmount("/dev/sr0"), MountAnswer::NoAnswer);
    EXPECT_GE(clock.NowMs(), 2 * kProgramTimeoutMs);  // udisksctl, then umount, each bounded
    EXPECT_EQ(mounts.Mount("/dev/sr0"), MountAnswer::Done);  // mounted already: no tool runs
}

// Writes a tool that ends at once with `status`.
void WriteEndingTool(const std::filesystem::path& dir, const std::string& name, int status) {
    const auto script = dir / name;
    std::ofstream(script) << "#!/bin/sh\nexit " << status << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

// Which answer each request gets from tools that succeed, fail or never end; the device
// stays mounted throughout unless the case says otherwise.
TEST(MountServiceTest, AToolThatRanOutOfTimeIsToldApartFromARefusal) {
    enum class Tool { Succeeds, Fails, Hangs, Missing };
    struct Case {
        const char* name;
        Tool udisks;
        Tool tool;  // umount, mount or eject
        bool unmountedAfterwards;
        MountAnswer unmount;
        MountAnswer mount;
        MountAnswer eject;
    };
    using enum MountAnswer;
    const Case cases[] = {
        {"both refuse", Tool::Fails, Tool::Fails, false, Failed, Failed, Failed},
        {"service hangs, tool refuses", Tool::Hangs, Tool::Fails, false, NoAnswer, NoAnswer,
         Failed},
        {"service refuses, tool hangs", Tool::Fails, Tool::Hangs, false, NoAnswer, NoAnswer,
         NoAnswer},
        {"service hangs, tool works", Tool::Hangs, Tool::Succeeds, true, Done, Done, Done},
        {"no service, tool hangs", Tool::Missing, Tool::Hangs, false, NoAnswer, NoAnswer,
         NoAnswer},
        // An unmount that hung but left nothing mounted did what was asked.
        {"tool hangs, yet unmounted", Tool::Missing, Tool::Hangs, true, Done, NoAnswer, NoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        auto write = [&](const std::string& name, Tool tool) {
            if (tool == Tool::Hangs)
                testsupport::WriteHangingTool(dir.Path(), name);
            else if (tool != Tool::Missing)
                WriteEndingTool(dir.Path(), name, tool == Tool::Succeeds ? 0 : 1);
        };
        write("udisksctl", c.udisks);
        for (const char* name : {"umount", "mount", "eject"})
            write(name, c.tool);
        testsupport::ScopedPath path(dir.Path().string());
        HangingToolsClock clock(dir.Path());
        engine::ScopedClock useClock(clock);
        bool mounted = true;
        bool toolRan = false;
        SystemMountService mounts([&](const std::string&) {
            // Answers "mounted" before the tools run and the case's state after them.
            if (toolRan && c.unmountedAfterwards)
                mounted = false;
            toolRan = true;
            return mounted ? std::vector<std::string>{"/mnt/x"} : std::vector<std::string>{};
        });
        EXPECT_EQ(mounts.Unmount("/dev/sr0"), c.unmount);
        SystemMountService unmounted([](const std::string&) { return std::vector<std::string>{}; });
        EXPECT_EQ(unmounted.Mount("/dev/sr0"), c.mount);
        EXPECT_EQ(mounts.Eject("/dev/sr0"), c.eject);
    }
}

}  // namespace
