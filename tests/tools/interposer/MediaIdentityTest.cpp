// What real tools read of a medium's kind: a CD-RW's speed class, the speeds a DVD+RW is
// offered at, and a DVD+R DL track ending on a whole ECC block.

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

// The speed class is read from the ATIP and the top speed from the drive's capabilities, so both
// answers must fit the loaded disc. 32x is 32 * 176 = 5632 kB/s.
TEST(MediaIdentity, CdRwShowsItsSpeedClassAndIsWrittenAtMost32x) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-rw"}};
    const auto atip = drives.Run({"wodim", "dev=" + kDrive, "-atip"});
    ASSERT_EQ(atip.exitCode, 0) << Output(atip);
    for (const char* line :
         {"Is erasable", "Disk sub type: Ultra High speed Rewritable media", "1T speed low:"})
        EXPECT_NE(atip.output.find(line), std::string::npos) << line << "\n" << Output(atip);
    EXPECT_EQ(atip.output.find("Reference speed: 0"), std::string::npos) << Output(atip);
    const auto capabilities = drives.Run({"wodim", "dev=" + kDrive, "-prcap"});
    EXPECT_NE(capabilities.output.find("Maximum write speed:  5632 kB/s (CD  32x"),
              std::string::npos)
        << Output(capabilities);
}

TEST(MediaIdentity, DvdPlusRwIsOfferedUpTo8x) {
    EmulatedDrives drives{{"dvd-recorder", "medium blank dvd+rw"}};
    const auto info = drives.Run({"dvd+rw-mediainfo", kDrive});
    ASSERT_EQ(info.exitCode, 0) << Output(info);
    // Entry #0 is the first of the offered speeds, so 8x has to lead the list.
    EXPECT_NE(info.output.find("Write Speed #0:        8.0x1385"), std::string::npos)
        << Output(info);
    // 16 * 1385 = 22160. The pattern runs on into the next line, so it matches a 16x figure only
    // where a write speed line follows directly.
    EXPECT_EQ(info.output.find("16.0x1385=22160KB/s\n Write Speed"), std::string::npos)
        << Output(info);
}

TEST(MediaIdentity, DvdPlusRDlTrackClosesOnAWholeEccBlock) {
    EmulatedDrives drives{{"dvd-recorder", "medium blank dvd+r-dl"}};
    const auto iso = MakeIso(drives.Dir(), "ODD", 1000000);  // not a multiple of 16 blocks
    const uint64_t blocks = std::filesystem::file_size(iso) / 2048;
    // Guards the test's own premise: with a multiple of 16 the padded and unpadded lengths would
    // be equal, and the checks below could not tell them apart.
    ASSERT_NE(blocks % 16, 0u);
    const auto run =
        drives.Run({"cdrskin", "dev=" + kDrive, "gracetime=0", "-multi", iso.string()});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    const auto info = drives.Run({"dvd+rw-mediainfo", kDrive});
    // Rounds up to whole ECC blocks of 16: 489 blocks would give (489 + 15) / 16 * 16 = 496. The
    // next track's start and the capacity must both show this end.
    const std::string padded = std::to_string((blocks + 15) / 16 * 16);
    for (const std::string& line :
         {"Track#AA :             14@" + padded, "Track Start Address:   " + padded + "*2KB",
          "READ CAPACITY:          " + padded + "*2048"})
        EXPECT_NE(info.output.find(line), std::string::npos) << line << "\n" << Output(info);
}

}  // namespace
}  // namespace tooltest
