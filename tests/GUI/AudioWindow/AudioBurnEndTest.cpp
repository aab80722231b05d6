// The ends of an audio CD burn as the window tells them: a write error and Cancel mid-track on
// CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "tests/GUI/AudioWindow/AudioWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"

namespace audiowindowtest {
namespace {

using namespace platform::emulator;
using projectwindowtest::BurnEndDrive;

class AudioBurnEndTest : public AudioWindowFixture {};

TEST_F(AudioBurnEndTest, EveryEndOfABurnSaysWhatTheDiscHolds) {
    projectwindowtest::UseResultTexts(texts);
    std::vector<uint32_t> refs;
    for (int i = 0; i < 2; ++i)
        refs.push_back(Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR)));
    Launch();
    WaitForDiscs();
    NewWindow();
    const QStringList tones = {Tone("first.wav", 4), Tone("second.wav", 4)};
    ASSERT_TRUE(Drop(List(), *FilesDrag(tones), -1));
    std::vector<BurnEndDrive> drives;
    for (const uint32_t ref : refs)
        drives.push_back({ref, registry->Recorder(IdOf(ref)).get()});
    projectwindowtest::ExpectEveryBurnEnd(*window, drives, dir.Path(), [&] { return BurnLog(); });
}

}  // namespace
}  // namespace audiowindowtest
