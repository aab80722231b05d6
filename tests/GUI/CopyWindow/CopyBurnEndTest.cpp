// The ends of a disc copy as the window tells them, direct and through the hard disk: a write
// error and Cancel mid-track on CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include <QCheckBox>

#include "tests/GUI/CopyWindow/CopyWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"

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

INSTANTIATE_TEST_SUITE_P(Routes, CopyBurnEndTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "HardDiskFirst" : "Direct");
});

}  // namespace
}  // namespace copywindowtest
