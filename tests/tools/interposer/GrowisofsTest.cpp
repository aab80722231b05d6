// growisofs starts and appends sessions on an emulated DVD+R; dvd+rw-mediainfo reads them.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

TEST(Growisofs, SecondSessionAppendsToADvdPlusR) {
    EmulatedDrives drives{{"dvd-recorder", "medium blank dvd+r"}};
    const auto iso = MakeIso(drives.Dir(), "FIRST", 1024 * 1024);
    const auto first = drives.Run({"growisofs", "-Z", kDrive + "=" + iso.string()});
    ASSERT_EQ(first.exitCode, 0) << Output(first);
    // -M runs genisoimage on the drive's descriptor to read the first session.
    const auto more = drives.Dir() / "more";
    std::filesystem::create_directories(more);
    std::ofstream(more / "second.txt") << "second session\n";
    const auto second = drives.Run({"growisofs", "-M", kDrive, "-R", more.string()});
    ASSERT_EQ(second.exitCode, 0) << Output(second);

    const auto info = drives.Run({"dvd+rw-mediainfo", kDrive});
    ASSERT_EQ(info.exitCode, 0) << Output(info);
    // The second session starts after the first, written in whole 16-block ECC blocks.
    const std::string start =
        std::to_string((std::filesystem::file_size(iso) / 2048 + 15) / 16 * 16);
    for (const std::string& expected :
         {std::string("Mounted Media:         1Bh, DVD+R"),
          std::string("Disc status:           appendable"), std::string("Number of Sessions:    3"),
          std::string("Track#1  :             14@0"), "Track#2  :             14@" + start,
          "Multi-session Info:    #2@" + start}) {
        EXPECT_NE(info.output.find(expected), std::string::npos) << expected << "\n" << info.output;
    }

    const auto exported = drives.Export(0);
    ASSERT_FALSE(exported.empty());
    const auto listing = isotest::RunTool(
        {"isoinfo", "-f", "-R", "-i", (exported / "disc.iso").string(), "-T", start});
    EXPECT_NE(listing.output.find("/data.bin"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("/second.txt"), std::string::npos) << listing.output;
}

}  // namespace
}  // namespace tooltest
