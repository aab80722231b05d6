// The ends of an MP3 CD burn as the window tells them: a write error and Cancel mid-track on
// CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"

namespace mp3windowtest {
namespace {

using namespace platform::emulator;
using projectwindowtest::BurnEndDrive;

class Mp3BurnEndTest : public Mp3WindowFixture {};

TEST_F(Mp3BurnEndTest, EveryEndOfABurnSaysWhatTheDiscHolds) {
    projectwindowtest::UseResultTexts(texts);
    std::vector<BurnEndDrive> drives;
    for (int i = 0; i < 2; ++i) {
        const uint32_t ref = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        drives.push_back({ref, registry->Recorder(IdOf(ref)).get()});
    }
    Launch();
    WaitForDiscs();
    NewWindow();
    Mp3("in/first.mp3", 1200 * 417);
    Mp3("in/second.mp3", 1200 * 417);
    ASSERT_TRUE(DropFiles({"in/first.mp3", "in/second.mp3"}));
    projectwindowtest::ExpectEveryBurnEnd(Win(), drives, dir.Path(), [&] { return BurnLog(); });
}

}  // namespace
}  // namespace mp3windowtest
