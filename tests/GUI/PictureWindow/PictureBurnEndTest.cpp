// The ends of a picture CD burn as the window tells them: a write error and Cancel mid-track on
// CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "tests/GUI/PictureWindow/PictureWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"
#include "tests/support/PictureBytes.h"

namespace picturewindowtest {
namespace {

using projectwindowtest::BurnEndDrive;

class PictureBurnEndTest : public PictureWindowFixture {};

TEST_F(PictureBurnEndTest, EveryEndOfABurnSaysWhatTheDiscHolds) {
    const std::vector<BurnEndDrive> drives = PlugBurnEndDrives();
    NewPictureWindow();
    dir.WriteFile("pictures/one.jpg", testsupport::JpegBytes(500'000));
    dir.WriteFile("pictures/Trip/two.JPG", testsupport::JpegBytes(700'000));
    LoadFolder("pictures");
    projectwindowtest::ExpectEveryBurnEnd(*window, drives, dir.Path(), [&] { return BurnLog(); });
}

// Every medium: a CD written and read back, a first write failing and a second burn; a DVD
// refused before writing.
TEST_F(PictureBurnEndTest, EveryMediumIsWrittenOrRefusedAndToldWhenNothingWasWritten) {
    const std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
    NewPictureWindow();
    dir.WriteFile("pictures/one.jpg", testsupport::JpegBytes(200'000));
    LoadFolder("pictures");
    projectwindowtest::ExpectEveryMedium(
        *window, drives, dir.Path(), [&] { return BurnLog(); }, projectwindowtest::kCdsOnly);
}

}  // namespace
}  // namespace picturewindowtest
