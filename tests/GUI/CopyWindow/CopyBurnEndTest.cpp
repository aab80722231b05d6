// The ends of a disc copy as the window tells them, direct and through the hard disk: a write
// error and Cancel mid-track on CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include <QCheckBox>

#include "tests/GUI/CopyWindow/CopyWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"

namespace copywindowtest {
namespace {

using namespace platform::emulator;
using projectwindowtest::BurnEndDrive;

class CopyBurnEndTest : public CopyWindowFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(CopyBurnEndTest, EveryEndOfACopySaysWhatTheDiscHolds) {
    const bool hardDiskFirst = GetParam();
    const uint32_t source = Plug(CdRecorderModel(), DataCd(MakeIso("data")));
    const std::vector<BurnEndDrive> drives = PlugBurnEndDrives();
    NewWindow();
    ChooseSource(source);
    auto* toHardDisk = window->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
    if (toHardDisk->isChecked() != hardDiskFirst)
        toHardDisk->click();
    projectwindowtest::ExpectEveryBurnEnd(*window, drives, dir.Path(), [&] { return BurnLog(); });
}

// An ISO image burnt from the window to every medium: written and read back, a first write
// failing; a disc it wrote is refused, as any disc not blank.
TEST_F(CopyBurnEndTest, AnImageIsBurntToEveryMediumAndToldWhenNothingWasWritten) {
    const std::filesystem::path iso = MakeIso("image");
    const std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
    NewWindow();
    ChooseSource(kImageFileDeviceRef);
    window->openImagePanelDidEndReturnCode(1, QPath(iso));
    Until([&] { return !window->diskImageCheckRunning(); }, "check ended");
    projectwindowtest::ExpectEveryMedium(*window, drives, dir.Path(), [&] { return BurnLog(); },
                                         {.blankOnly = true});
}

INSTANTIATE_TEST_SUITE_P(Routes, CopyBurnEndTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "HardDiskFirst" : "Direct");
});

// Every medium a data CD is copied to, through the hard disk and directly: a CD written and
// read back, a first write failing and a second copy; a DVD refused before writing, as no copy
// of a CD.
TEST_P(CopyBurnEndTest, EveryMediumIsWrittenOrRefusedAndToldWhenNothingWasWritten) {
    const bool hardDiskFirst = GetParam();
    const uint32_t source = Plug(CdRecorderModel(), DataCd(MakeIso("data")));
    const std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
    NewWindow();
    ChooseSource(source);
    auto* toHardDisk = window->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
    if (toHardDisk->isChecked() != hardDiskFirst)
        toHardDisk->click();
    projectwindowtest::ExpectEveryMedium(
        *window, drives, dir.Path(), [&] { return BurnLog(); },
        {.takesCd = true,
         .takesDvd = false,
         .refusal = "Source and destination do not match",
         .blankOnly = true});
}

}  // namespace
}  // namespace copywindowtest
