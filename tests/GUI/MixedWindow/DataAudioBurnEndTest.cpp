// The ends of a mixed-mode and a CD Extra burn as their windows tell them: a write error and
// Cancel mid-track on CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "GUI/MixedWindow/CDExtraWinCtlr.h"
#include "GUI/MixedWindow/MixedModeWinCtlr.h"
#include "tests/GUI/MixedWindow/MixedWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"

namespace mixedwindowtest {
namespace {

using projectwindowtest::BurnEndDrive;

class DataAudioBurnEndTest : public MixedWindowFixture {
  protected:
    template <class Window>
    void ExpectEveryBurnEnd() {
        const std::vector<BurnEndDrive> drives = PlugBurnEndDrives();
        NewWindow<Window>();
        LoadData();
        AddTracks(2, 4);
        projectwindowtest::ExpectEveryBurnEnd(*window, drives, dir.Path(),
                                              [&] { return BurnLog(); });
    }

    template <class Window>
    void ExpectEveryMedium() {
        const std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
        NewWindow<Window>();
        LoadData();
        AddTracks(1, 4);
        projectwindowtest::ExpectEveryMedium(
            *window, drives, dir.Path(), [&] { return BurnLog(); }, projectwindowtest::kCdsOnly);
    }
};

TEST_F(DataAudioBurnEndTest, EveryEndOfAMixedModeBurnSaysWhatTheDiscHolds) {
    ExpectEveryBurnEnd<gui::MixedModeWinCtlr>();
}

TEST_F(DataAudioBurnEndTest, EveryEndOfACdExtraBurnSaysWhatTheDiscHolds) {
    ExpectEveryBurnEnd<gui::CDExtraWinCtlr>();
}

// Every medium: a CD written and read back, a first write failing and a second burn; a DVD
// refused before writing.
TEST_F(DataAudioBurnEndTest, EveryMediumOfAMixedModeBurn) {
    ExpectEveryMedium<gui::MixedModeWinCtlr>();
}

TEST_F(DataAudioBurnEndTest, EveryMediumOfACdExtraBurn) {
    ExpectEveryMedium<gui::CDExtraWinCtlr>();
}

}  // namespace
}  // namespace mixedwindowtest
