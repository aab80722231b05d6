// The catalogue number and ISRCs cdrdao writes at once reach every reader: cd-info, cdrdao
// read-toc and read-cd (from the Q sub-channel), imagetool's import of the toc read back, and
// the engine's copies of the disc, track at once and session at once.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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

// cdrdao writes the coded disc at once into the first drive.
void WriteCodedDisc(const EmulatedDrives& drives) {
    const TwoTracks tracks = MakeTwoTracks(drives.Dir());
    const auto toc = drives.Dir() / "coded.toc";
    std::ofstream(toc) << CodedToc(tracks);
    const auto write = drives.Run({"cdrdao", "write", "-n", "--driver", "generic-mmc:0x10",
                                   "--device", kDrive, toc.string()});
    ASSERT_EQ(write.exitCode, 0) << Output(write);
    EXPECT_EQ(Output(write).find("ERROR"), std::string::npos) << Output(write);
}

// cdrdao read-toc of drive `drive`'s disc.
std::string ReadToc(const EmulatedDrives& drives, size_t drive) {
    const auto back = drives.Dir() / ("back" + std::to_string(drive) + ".toc");
    const auto run =
        drives.Run({"cdrdao", "read-toc", "--device", EmulatedDrives::DevicePath(drive),
                    "--datafile", (drives.Dir() / "back.bin").string(), back.string()});
    EXPECT_EQ(run.exitCode, 0) << Output(run);
    return testsupport::ReadFile(back);
}

TEST(CdCodes, CatalogueAndIsrcsReachEveryReader) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"}};
    WriteCodedDisc(drives);
    if (::testing::Test::HasFatalFailure())
        return;

    const auto info = drives.Run({"cd-info", "--no-header", "--no-device-info", kDrive});
    EXPECT_NE(info.output.find(std::string("Media Catalog Number (MCN): ") + kCatalogue),
              std::string::npos)
        << Output(info);
    for (const char* isrc : kIsrcs)
        EXPECT_NE(info.output.find(std::string("ISRC: ") + isrc), std::string::npos)
            << Output(info);

    ExpectCodes(ReadToc(drives, 0), "read-toc");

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

// The coded disc copied by the engine track at once and session at once: each copy carries
// the source's catalogue number and ISRCs, as cdrdao reads them back.
TEST(CdCodes, CopiesKeepTheCatalogueAndIsrcs) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"}};
    WriteCodedDisc(drives);
    if (::testing::Test::HasFatalFailure())
        return;
    for (const bool sao : {false, true}) {
        const size_t to = sao ? 2 : 1;
        std::vector<std::string> args = {isotest::ImagetoolPath().string(), "burn", "--copy",
                                         "drive:" + drives.StatePath(0).string()};
        if (sao)
            args.push_back("--sao");
        args.insert(args.end(), {"--to", "emulated:" + std::to_string(to)});
        const auto copy = drives.Run(args);
        ASSERT_EQ(copy.exitCode, 0) << Output(copy);
        ExpectCodes(ReadToc(drives, to), sao ? "session-at-once copy" : "track-at-once copy");
    }
}

// A copy through an own image (as a copy to the hard disk first makes, or a copy to an image
// file) keeps the catalogue number the image holds in its header and the ISRCs it holds with
// its tracks: burnt back track at once and session at once, cdrdao and cd-info read them.
TEST(CdCodes, ACopyThroughAnOwnImageKeepsTheCatalogueAndIsrcs) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"}};
    WriteCodedDisc(drives);
    if (::testing::Test::HasFatalFailure())
        return;
    const auto image = drives.Dir() / "coded.qrz";
    const auto read = drives.Run({isotest::ImagetoolPath().string(), "burn", "--copy", "emulated:0",
                                  "--to", "image:" + image.string()});
    ASSERT_EQ(read.exitCode, 0) << Output(read);
    for (const bool sao : {false, true}) {
        const size_t to = sao ? 2 : 1;
        std::vector<std::string> args = {isotest::ImagetoolPath().string(), "burn", "--copy",
                                         "qrz:" + image.string()};
        if (sao)
            args.push_back("--sao");
        args.insert(args.end(), {"--to", "emulated:" + std::to_string(to)});
        const auto write = drives.Run(args);
        ASSERT_EQ(write.exitCode, 0) << Output(write);
        const char* what = sao ? "session at once from the image" : "track at once from the image";
        ExpectCodes(ReadToc(drives, to), what);
        const auto info = drives.Run(
            {"cd-info", "--no-header", "--no-device-info", EmulatedDrives::DevicePath(to)});
        EXPECT_NE(info.output.find(std::string("Media Catalog Number (MCN): ") + kCatalogue),
                  std::string::npos)
            << what << "\n"
            << Output(info);
    }
}

// A disc without codes gives copies without them.
TEST(CdCodes, AnUncodedDiscGivesUncodedCopies) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"}};
    const TwoTracks tracks = MakeTwoTracks(drives.Dir());
    const auto toc = drives.Dir() / "plain.toc";
    std::ofstream(toc) << "CD_DA\nTRACK AUDIO\nFILE \"" << tracks.first.string()
                       << "\" 0\nTRACK AUDIO\nFILE \"" << tracks.second.string() << "\" 0\n";
    const auto write = drives.Run({"cdrdao", "write", "-n", "--device", kDrive, toc.string()});
    ASSERT_EQ(write.exitCode, 0) << Output(write);
    const auto copy = drives.Run({isotest::ImagetoolPath().string(), "burn", "--copy",
                                  "drive:" + drives.StatePath(0).string(), "--to", "emulated:1"});
    ASSERT_EQ(copy.exitCode, 0) << Output(copy);
    const std::string back = ReadToc(drives, 1);
    EXPECT_EQ(back.find("CATALOG"), std::string::npos) << back;
    EXPECT_EQ(back.find("ISRC"), std::string::npos) << back;
}

}  // namespace
}  // namespace tooltest
