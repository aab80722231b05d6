// What dvd+rw-mediainfo reads on DVDs that imagetool burnt twice: a sequential DVD-RW written at
// once is closed after its one session; a DVD+R DL keeps the second session behind the first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

// Burns `dir` into the drive's medium as imagetool burn does to a state file.
isotest::ToolResult BurnInto(const EmulatedDrives& drives, const std::string& dir) {
    return isotest::RunTool({isotest::ImagetoolPath().string(), "burn", "--format", "512",
                             (drives.Dir() / dir).string(), "--to",
                             "state:" + drives.StatePath(0).string()});
}

TEST(DvdSessions, MediainfoSeesWhatTwoBurnsLeft) {
    const struct {
        const char* kind;
        bool secondBurns;
        std::vector<std::string> expected;
    } cases[] = {
        {"dvd-rw",
         false,
         {"Mounted Media:         14h, DVD-RW Sequential", "Disc status:           complete",
          "Number of Sessions:    1"}},
        {"dvd+r-dl",
         true,
         {"Mounted Media:         2Bh, DVD+R Double Layer", "Disc status:           appendable",
          "Number of Sessions:    3", "Track#1  :             14@0", "Track#2  :             14@32",
          "Multi-session Info:    #2@32"}},
    };
    for (const auto& c : cases) {
        EmulatedDrives drives{{"dvd-recorder", std::string("medium blank ") + c.kind}};
        for (const char* name : {"one", "two"})
            std::filesystem::create_directories(drives.Dir() / name);
        ASSERT_EQ(isotest::RunTool({isotest::ImagetoolPath().string(), "medium", "new", c.kind,
                                    drives.StatePath(0).string()})
                      .exitCode,
                  0);
        const auto first = BurnInto(drives, "one");
        ASSERT_EQ(first.exitCode, 0) << c.kind << first.output << first.errors;
        const auto second = BurnInto(drives, "two");
        EXPECT_EQ(second.exitCode == 0, c.secondBurns) << c.kind << second.output << second.errors;
        const auto info = drives.Run({"dvd+rw-mediainfo", kDrive});
        ASSERT_EQ(info.exitCode, 0) << c.kind << info.output;
        for (const std::string& line : c.expected)
            EXPECT_NE(info.output.find(line), std::string::npos) << line << "\n" << info.output;
    }
}

}  // namespace
}  // namespace tooltest
