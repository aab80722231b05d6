// The ends of an audio CD burn as the window tells them: a write error and Cancel mid-track on
// CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "tests/GUI/AudioWindow/AudioWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"

namespace audiowindowtest {
namespace {

using projectwindowtest::BurnEndDrive;

class AudioBurnEndTest : public AudioWindowFixture {};

TEST_F(AudioBurnEndTest, EveryEndOfABurnSaysWhatTheDiscHolds) {
    const std::vector<BurnEndDrive> drives = PlugBurnEndDrives();
    NewWindow();
    const QStringList tones = {Tone("first.wav", 4), Tone("second.wav", 4)};
    ASSERT_TRUE(Drop(List(), *FilesDrag(tones), -1));
    projectwindowtest::ExpectEveryBurnEnd(*window, drives, dir.Path(), [&] { return BurnLog(); });
}

// Every medium: a CD written and read back, a first write failing and a second burn; a DVD
// refused before writing.
TEST_F(AudioBurnEndTest, EveryMediumIsWrittenOrRefusedAndToldWhenNothingWasWritten) {
    const std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
    NewWindow();
    const QStringList tones = {Tone("first.wav", 4), Tone("second.wav", 4)};
    ASSERT_TRUE(Drop(List(), *FilesDrag(tones), -1));
    projectwindowtest::ExpectEveryMedium(
        *window, drives, dir.Path(), [&] { return BurnLog(); }, projectwindowtest::kCdsOnly);
}

}  // namespace
}  // namespace audiowindowtest
