// The catalogue number and ISRCs cdrdao writes at once reach every reader: cd-info, cdrdao
// read-toc and read-cd (from the Q sub-channel), and imagetool's import of the toc read back.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

constexpr const char* kCatalogue = "0123456789012";
constexpr const char* kIsrcs[] = {"DEABC2600001", "DEABC2600002"};

std::string CodedToc(const TwoTracks& tracks) {
    return std::string("CD_DA\nCATALOG \"") + kCatalogue +
           "\"\n"
           "CD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n"
           "  LANGUAGE 0 { TITLE \"Coded Album\" PERFORMER \"Test Band\" }\n}\n"
           "TRACK AUDIO\nISRC \"" +
           kIsrcs[0] + "\"\nCD_TEXT { LANGUAGE 0 { TITLE \"First\" PERFORMER \"Test Band\" } }\n" +
           "FILE \"" + tracks.first.string() + "\" 0\nTRACK AUDIO\nISRC \"" + kIsrcs[1] +
           "\"\nCD_TEXT { LANGUAGE 0 { TITLE \"Second\" PERFORMER \"Test Band\" } }\n" + "FILE \"" +
           tracks.second.string() + "\" 0\n";
}

void ExpectCodes(const std::string& toc, const std::string& what) {
    EXPECT_NE(toc.find(std::string("CATALOG \"") + kCatalogue + "\""), std::string::npos)
        << what << "\n"
        << toc;
    for (const char* isrc : kIsrcs)
        EXPECT_NE(toc.find(std::string("ISRC \"") + isrc + "\""), std::string::npos)
            << what << " " << isrc << "\n"
            << toc;
}

TEST(CdCodes, CatalogueAndIsrcsReachEveryReader) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"}};
    const TwoTracks tracks = MakeTwoTracks(drives.Dir());
    const auto toc = drives.Dir() / "coded.toc";
    std::ofstream(toc) << CodedToc(tracks);
    const auto write = drives.Run({"cdrdao", "write", "-n", "--driver", "generic-mmc:0x10",
                                   "--device", kDrive, toc.string()});
    ASSERT_EQ(write.exitCode, 0) << Output(write);
    EXPECT_EQ(Output(write).find("ERROR"), std::string::npos) << Output(write);

    const auto info = drives.Run({"cd-info", "--no-header", "--no-device-info", kDrive});
    EXPECT_NE(info.output.find(std::string("Media Catalog Number (MCN): ") + kCatalogue),
              std::string::npos)
        << Output(info);
    for (const char* isrc : kIsrcs)
        EXPECT_NE(info.output.find(std::string("ISRC: ") + isrc), std::string::npos)
            << Output(info);

    const auto tocBack = drives.Dir() / "back.toc";
    const auto readToc = drives.Run({"cdrdao", "read-toc", "--device", kDrive, "--datafile",
                                     (drives.Dir() / "back.bin").string(), tocBack.string()});
    ASSERT_EQ(readToc.exitCode, 0) << Output(readToc);
    ExpectCodes(testsupport::ReadFile(tocBack), "read-toc");

    // read-cd gives the samples with the toc, which imagetool imports as a medium.
    const auto cdBack = drives.Dir() / "cd.toc";
    const auto readCd = drives.Run({"cdrdao", "read-cd", "--device", kDrive, "--datafile",
                                    (drives.Dir() / "cd.bin").string(), cdBack.string()});
    ASSERT_EQ(readCd.exitCode, 0) << Output(readCd);
    const auto imported = drives.Dir() / "imported.state";
    const auto import = isotest::RunTool({isotest::ImagetoolPath().string(), "medium", "import",
                                          cdBack.string(), imported.string()});
    ASSERT_EQ(import.exitCode, 0) << Output(import);
    const auto exported = drives.Dir() / "imported";
    ASSERT_EQ(isotest::RunTool({isotest::ImagetoolPath().string(), "medium", "export",
                                imported.string(), exported.string()})
                  .exitCode,
              0);
    ExpectCodes(testsupport::ReadFile(exported / "disc.toc"), "imported");
}

}  // namespace
}  // namespace tooltest
