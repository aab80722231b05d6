// libburn (cdrskin writes and blanks, xorriso reads the TOC) against the emulated recorder.
// xorriso takes a drive outside its known device families with the "mmc:" address prefix.

#include <gtest/gtest.h>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

// One medium to write and the padding expected on it: 1 leaves the track at the image's length, 16
// fills it up to a whole ECC block.
struct IsoCase {
    const char* medium;
    uint32_t roundTo;  // blocks the written track is padded to
};

// GoogleTest finds this by argument-dependent lookup and names the medium in its messages, where
// it would otherwise print the struct's raw bytes.
void PrintTo(const IsoCase& c, std::ostream* os) {
    *os << c.medium;
}

class CdrskinWrites : public ::testing::TestWithParam<IsoCase> {};

TEST_P(CdrskinWrites, IsoReadsBackAndXorrisoListsItsSession) {
    EmulatedDrives drives{{"dvd-recorder", GetParam().medium}};
    const auto iso = MakeIso(drives.Dir(), "CDRSKIN", 512 * 1024 + 2048 * 5);
    const auto run = drives.Run({"cdrskin", "dev=" + kDrive, "gracetime=0", iso.string()});
    ASSERT_EQ(run.exitCode, 0) << Output(run);

    const std::string image = testsupport::ReadFile(iso);
    const size_t blocks = image.size() / 2048;
    // Rounds up to a multiple of roundTo: 261 blocks become (261 + 15) / 16 * 16 = 272 with 16,
    // and stay 261 with 1.
    const size_t padded =
        (blocks + GetParam().roundTo - 1) / GetParam().roundTo * GetParam().roundTo;
    const auto exported = drives.Export(0);
    ASSERT_FALSE(exported.empty());
    std::string expected = image;
    expected.resize(padded * 2048, '\0');  // a track at once is padded with zeros
    // Compared inside EXPECT_TRUE, so that a failure does not print two whole images.
    EXPECT_TRUE(testsupport::ReadFile(exported / "disc.iso") == expected);

    const auto toc = drives.Run({"xorriso", "-outdev", "mmc:" + kDrive, "-toc"});
    ASSERT_EQ(toc.exitCode, 0) << Output(toc);
    // "ISO session  :   1 ,         0 ,        436s , CDRSKIN"
    const size_t at = toc.output.find("ISO session  :   1 ,         0 ,");
    ASSERT_NE(at, std::string::npos) << toc.output;
    const std::string line = toc.output.substr(at, toc.output.find('\n', at) - at);
    // The listing shows the image's own block count, without the padding. The leading space keeps
    // 436 from matching the end of 1436.
    const std::string size = " " + std::to_string(blocks) + "s , CDRSKIN";
    EXPECT_TRUE(line.ends_with(size)) << line;
}

// The names go by position, so they must change along with the order. A third case would also be
// called DvdR, and GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Media, CdrskinWrites,
                         ::testing::Values(IsoCase{"medium blank dvd+rw", 1},
                                           IsoCase{"medium blank dvd-r", 16}),
                         [](const auto& info) { return info.index == 0 ? "DvdPlusRw" : "DvdR"; });

TEST(Cdrskin, FastBlankEmptiesACdRw) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-rw"}};
    const auto iso = MakeIso(drives.Dir(), "BLANK", 1024 * 1024);
    // The disc is written first, because an untouched one would be reported blank even if blanking
    // did nothing.
    const auto write =
        drives.Run({"cdrskin", "dev=" + kDrive, "gracetime=0", "-tao", iso.string()});
    ASSERT_EQ(write.exitCode, 0) << Output(write);
    const auto blank = drives.Run({"cdrskin", "dev=" + kDrive, "gracetime=0", "blank=fast"});
    ASSERT_EQ(blank.exitCode, 0) << Output(blank);
    const auto toc = drives.Run({"xorriso", "-outdev", "mmc:" + kDrive, "-toc"});
    EXPECT_NE(toc.output.find("Media status : is blank"), std::string::npos) << Output(toc);
}

}  // namespace
}  // namespace tooltest
