// Recorders that take the smallest transfer the emulator allows (2,048 bytes a command): a
// data burn and a copy from a drive of the same kind complete and read back equal, block for
// block, to the same work on recorders of the usual transfer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

constexpr const char* kSmallest = "\nmax-transfer 2048";

TEST(SmallestTransfer, ABurnAndACopyCompleteAndReadBackEqual) {
    EmulatedDrives drives{{"cd-recorder", std::string("medium blank cd-r") + kSmallest},
                          {"cd-recorder", "medium blank cd-r"}};
    const auto iso = MakeIso(drives.Dir(), "SMALL", 300000);
    const std::string tree = (drives.Dir() / "SMALL-tree").string();
    for (const char* to : {"emulated:0", "emulated:1"}) {
        const auto burn = drives.Run({isotest::ImagetoolPath().string(), "burn", "--date",
                                      "1000000000", "--format", "512", tree, "--to", to});
        ASSERT_EQ(burn.exitCode, 0) << to << Output(burn);
        EXPECT_NE(burn.output.find("result completed"), std::string::npos) << Output(burn);
    }
    const std::string small = testsupport::ReadFile(drives.Export(0) / "disc.iso");
    ASSERT_FALSE(small.empty());
    EXPECT_TRUE(small == testsupport::ReadFile(drives.Export(1) / "disc.iso"))
        << "the disc written a block a command differs from the usual one";

    // The disc just written, copied from a drive and onto a recorder both of the smallest
    // transfer.
    EmulatedDrives copy{{"cd-recorder", std::string("medium blank cd-r") + kSmallest},
                        {"cd-recorder", std::string("medium blank cd-r") + kSmallest}};
    for (const char* part : {"", ".blocks"})
        std::filesystem::copy_file(drives.StatePath(0).string() + part,
                                   copy.StatePath(0).string() + part,
                                   std::filesystem::copy_options::overwrite_existing);
    const auto run = copy.Run(
        {isotest::ImagetoolPath().string(), "burn", "--copy", "emulated:0", "--to", "emulated:1"});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    EXPECT_TRUE(testsupport::ReadFile(copy.Export(1) / "disc.iso") == small);
}

}  // namespace
}  // namespace tooltest
