// The ends of a picture CD burn as the window tells them: a write error and Cancel mid-track on
// CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "tests/GUI/PictureWindow/PictureWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"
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

}  // namespace
}  // namespace picturewindowtest
