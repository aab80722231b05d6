// The ends of a live recording's burn as the window tells them: a write error and Cancel
// mid-track on CD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/GUI/LiveAudioWindow/LiveAudioWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"

namespace liveaudioburnendtest {
namespace {

using namespace platform::emulator;
using projectwindowtest::BurnEndDrive;

constexpr uint32_t kSecond = 44100;

class LiveAudioBurnEndTest : public liveaudiowindowtest::LiveAudioWindowFixture {};

TEST_F(LiveAudioBurnEndTest, EveryEndOfABurnSaysWhatTheDiscHolds) {
    const std::vector<BurnEndDrive> drives = PlugBurnEndDrives();
    InstallSound({Mic("mic", "Microphone", 8 * kSecond)});
    NewWindow();
    RecordFrames(4 * kSecond);
    RecordFrames(4 * kSecond);
    ASSERT_EQ(TrackCount(), 2u);
    projectwindowtest::ExpectEveryBurnEnd(*window, drives, dir.Path(), [&] { return BurnLog(); });
}

// Every medium: a CD written and read back, a first write failing and a second burn; a DVD
// refused before writing.
TEST_F(LiveAudioBurnEndTest, EveryMediumIsWrittenOrRefusedAndToldWhenNothingWasWritten) {
    const std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
    InstallSound({Mic("mic", "Microphone", 4 * kSecond)});
    NewWindow();
    RecordFrames(4 * kSecond);
    ASSERT_EQ(TrackCount(), 1u);
    projectwindowtest::ExpectEveryMedium(
        *window, drives, dir.Path(), [&] { return BurnLog(); }, projectwindowtest::kCdsOnly);
}

}  // namespace
}  // namespace liveaudioburnendtest
