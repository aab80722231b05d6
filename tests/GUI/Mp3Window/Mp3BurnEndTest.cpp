// The ends of an MP3 CD burn as the window tells them: a write error and Cancel mid-track on
// CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"

namespace mp3windowtest {
namespace {

using projectwindowtest::BurnEndDrive;

class Mp3BurnEndTest : public Mp3WindowFixture {};

TEST_F(Mp3BurnEndTest, EveryEndOfABurnSaysWhatTheDiscHolds) {
    const std::vector<BurnEndDrive> drives = PlugBurnEndDrives();
    NewWindow();
    Mp3("in/first.mp3", 1200 * 417);
    Mp3("in/second.mp3", 1200 * 417);
    ASSERT_TRUE(DropFiles({"in/first.mp3", "in/second.mp3"}));
    projectwindowtest::ExpectEveryBurnEnd(Win(), drives, dir.Path(), [&] { return BurnLog(); });
}

// Every medium: a CD written and read back, a first write failing and a second burn; a DVD
// refused before writing.
TEST_F(Mp3BurnEndTest, EveryMediumIsWrittenOrRefusedAndToldWhenNothingWasWritten) {
    const std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
    NewWindow();
    Mp3("in/first.mp3", 1200 * 417);
    ASSERT_TRUE(DropFiles({"in/first.mp3"}));
    projectwindowtest::ExpectEveryMedium(
        Win(), drives, dir.Path(), [&] { return BurnLog(); }, projectwindowtest::kCdsOnly);
}

}  // namespace
}  // namespace mp3windowtest
