// The media rows in a copy to several recorders at once: one job writes every medium the
// window takes, each recorder's line of the result checked against its disc and each copy
// read back as the source; a disc of the other kind than a source disc is refused before
// writing, and so is any disc that is not blank.

#include <gtest/gtest.h>

#include <QCheckBox>

#include <algorithm>
#include <ostream>

#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"

namespace multiplecopytest {
namespace {

namespace fs = std::filesystem;
using namespace platform::emulator;
using projectwindowtest::MediumDrive;

// The source: a disc in a drive, copied directly or through the hard disk, or its ISO image.
struct MediaCase {
    const char* name;
    bool dvd;
    bool image;
    bool throughHardDisk;
};

void PrintTo(const MediaCase& c, std::ostream* os) {
    *os << c.name;
}

class MultipleCopyMediaTest : public MultipleCopyFixture,
                              public ::testing::WithParamInterface<MediaCase> {};

TEST_P(MultipleCopyMediaTest, EveryMediumTakenIsWrittenInOneJobAndToldAsItsDiscHolds) {
    const MediaCase& c = GetParam();
    const fs::path iso = MakeIso("several");
    std::string error;
    const std::shared_ptr<Medium> source =
        MakePressedMedium(iso.string(), c.dvd ? PressedKind::DvdRom : PressedKind::CdRom, &error);
    ASSERT_TRUE(source) << error;
    const std::vector<MediumDrive> drives =
        NewWindowOverMedia(source, c.dvd ? DvdRecorderModel() : CdRecorderModel());
    if (c.image)
        ChooseImage(iso);
    if (c.throughHardDisk)
        multiple->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"))->click();
    // An image goes to any disc; a disc only to one of its kind.
    const projectwindowtest::WindowMedia media =
        c.image ? projectwindowtest::WindowMedia{.blankOnly = true}
                : projectwindowtest::WindowMedia{.takesCd = !c.dvd,
                                                 .takesDvd = c.dvd,
                                                 .refusal = "Different media",
                                                 .blankOnly = true};
    const auto tick = [&](std::span<const MediumDrive> job) {
        for (const MediumDrive& drive : drives)
            Tick(drive.ref, std::any_of(job.begin(), job.end(),
                                        [&](const MediumDrive& d) { return d.ref == drive.ref; }));
    };
    projectwindowtest::ExpectEveryMediumTogether(*multiple, drives, dir.Path(),
                                                 [&] { return BurnLog(); }, media, {tick, *source});
}

INSTANTIATE_TEST_SUITE_P(Sources, MultipleCopyMediaTest,
                         ::testing::Values(MediaCase{"AnIsoImage", false, true, false},
                                           MediaCase{"ACdDirect", false, false, false},
                                           MediaCase{"ACdThroughTheHardDisk", false, false, true},
                                           MediaCase{"ADvdDirect", true, false, false},
                                           MediaCase{"ADvdThroughTheHardDisk", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace multiplecopytest
