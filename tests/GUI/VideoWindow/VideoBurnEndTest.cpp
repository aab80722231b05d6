// The ends of a Video CD and a Super Video CD burn as their windows tell them: a write error
// and Cancel mid-track on CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"
#include "tests/GUI/VideoWindow/VideoWindowFixture.h"

namespace videowindowtest {
namespace {

using projectwindowtest::BurnEndDrive;

class VideoBurnEndTest : public VideoWindowFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(VideoBurnEndTest, EveryEndOfABurnSaysWhatTheDiscHolds) {
    const bool superVideoCD = GetParam();
    const std::vector<BurnEndDrive> drives = PlugBurnEndDrives();
    NewWindow(superVideoCD);
    const QString movie = superVideoCD ? SuperVideoCDMovie(3) : VideoCDMovie(3);
    AddMovies({movie, movie});
    projectwindowtest::ExpectEveryBurnEnd(*window, drives, dir.Path(), [&] { return BurnLog(); });
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoBurnEndTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "SuperVideoCd" : "VideoCd");
});

// Every medium: a CD written and read back, a first write failing and a second burn; a DVD
// refused before writing.
TEST_P(VideoBurnEndTest, EveryMediumIsWrittenOrRefusedAndToldWhenNothingWasWritten) {
    const bool superVideoCD = GetParam();
    const std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
    NewWindow(superVideoCD);
    AddMovies({superVideoCD ? SuperVideoCDMovie(2) : VideoCDMovie(2)});
    projectwindowtest::ExpectEveryMedium(
        *window, drives, dir.Path(), [&] { return BurnLog(); }, projectwindowtest::kCdsOnly);
}

}  // namespace
}  // namespace videowindowtest
