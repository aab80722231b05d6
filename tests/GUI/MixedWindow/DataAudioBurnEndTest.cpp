// The ends of a mixed-mode and a CD Extra burn as their windows tell them: a write error and
// Cancel mid-track on CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "GUI/MixedWindow/CDExtraWinCtlr.h"
#include "GUI/MixedWindow/MixedModeWinCtlr.h"
#include "tests/GUI/MixedWindow/MixedWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"

namespace mixedwindowtest {
namespace {

using namespace platform::emulator;
using projectwindowtest::BurnEndDrive;

class DataAudioBurnEndTest : public MixedWindowFixture {
  protected:
    template <class Window>
    void ExpectEveryBurnEnd() {
        projectwindowtest::UseResultTexts(texts);
        std::vector<BurnEndDrive> drives;
        for (int i = 0; i < 2; ++i) {
            const uint32_t ref = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
            drives.push_back({ref, registry->Recorder(IdOf(ref)).get()});
        }
        Launch();
        WaitForDiscs();
        NewWindow<Window>();
        LoadData();
        AddTracks(2, 4);
        projectwindowtest::ExpectEveryBurnEnd(*window, drives, dir.Path(),
                                              [&] { return BurnLog(); });
    }
};

TEST_F(DataAudioBurnEndTest, EveryEndOfAMixedModeBurnSaysWhatTheDiscHolds) {
    ExpectEveryBurnEnd<gui::MixedModeWinCtlr>();
}

TEST_F(DataAudioBurnEndTest, EveryEndOfACdExtraBurnSaysWhatTheDiscHolds) {
    ExpectEveryBurnEnd<gui::CDExtraWinCtlr>();
}

}  // namespace
}  // namespace mixedwindowtest
