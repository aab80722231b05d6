// Faults from the description file reach real tools and imagetool alike: a write error leaves
// exactly the blocks ahead of it on the medium; a short medium refuses what does not fit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

constexpr uint32_t kFaultBlock = 320;

TEST(DescribedFaults, WriteErrorStopsEveryWriterAtItsBlock) {
    const struct {
        const char* name;
        const char* medium;
        std::vector<std::string> argv;  // {IMAGE} stands for the image, {DIR} for its folder
    } cases[] = {
        {"wodim", "cd-r", {"wodim", "dev=" + kDrive, "-tao", "-data", "{IMAGE}"}},
        {"growisofs",
         "dvd-r",
         // Without notray growisofs ends by running itself again to reload the tray, whose
         // exit status hides the write error's.
         {"growisofs", "-use-the-force-luke=notray", "-Z", kDrive + "={IMAGE}"}},
        {"imagetool",
         "cd-r",
         {isotest::ImagetoolPath().string(), "burn", "--format", "512", "{DIR}", "--to",
          "emulated:0"}},
    };
    for (const auto& c : cases) {
        EmulatedDrives drives{{c.name == std::string("growisofs") ? "dvd-recorder" : "cd-recorder",
                               std::string("medium blank ") + c.medium + "\nwrite-error " +
                                   std::to_string(kFaultBlock) + " 3/0C/00"}};
        const auto iso = MakeIso(drives.Dir(), "DATA", 1500000);
        std::vector<std::string> argv = c.argv;
        for (std::string& a : argv) {
            if (const auto at = a.find("{IMAGE}"); at != std::string::npos)
                a.replace(at, 7, iso.string());
            if (a == "{DIR}")
                a = (drives.Dir() / "DATA-tree").string();
        }
        const auto run = drives.Run(argv);
        EXPECT_NE(run.exitCode, 0) << c.name << Output(run);
        if (c.name == std::string("imagetool"))
            EXPECT_NE(run.output.find("sense 03/0C/00 written " + std::to_string(kFaultBlock)),
                      std::string::npos)
                << run.output;
        const auto exported = drives.Export(0);
        ASSERT_FALSE(exported.empty()) << c.name;
        const std::string held = testsupport::ReadFile(exported / "disc.iso");
        EXPECT_EQ(held.size(), size_t{kFaultBlock} * 2048) << c.name;
        if (c.name != std::string("imagetool"))
            EXPECT_EQ(held, testsupport::ReadFile(iso).substr(0, held.size())) << c.name;
    }
}

TEST(DescribedFaults, WodimRefusesAnImageOverTheCapacity) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r\ncapacity 200"}};
    const auto iso = MakeIso(drives.Dir(), "LARGE", 600000);  // about 300 blocks
    const auto run = drives.Run({"wodim", "dev=" + kDrive, "-tao", "-data", iso.string()});
    EXPECT_NE(run.exitCode, 0) << Output(run);
    EXPECT_NE(Output(run).find("Data may not fit on current disk"), std::string::npos)
        << Output(run);
    const auto atip = drives.Run({"wodim", "dev=" + kDrive, "-atip"});
    EXPECT_NE(atip.output.find("ATIP start of lead out: 200"), std::string::npos) << Output(atip);
}

}  // namespace
}  // namespace tooltest
