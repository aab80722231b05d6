#pragma once
// What the audio window tests share: sine tracks made by sox, audio windows holding them,
// their records, and an emulated CD recorder with a blank CD-R for the burns.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/Burn/AudioTrackInfo.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/support/ReadRecorder.h"

namespace projectwindowtest {

// Where the decoder measured while it lives: each path, on the main thread or on a worker.
using MeasureRecorder = testsupport::ReadRecorder<gui::AudioMeasureOffer>;

// A stereo 44.1 kHz 16-bit WAV of a 440 Hz sine at `volume` of full scale, made by sox.
inline std::filesystem::path SoxSine(const std::filesystem::path& out, double seconds,
                                     double volume) {
    std::filesystem::create_directories(out.parent_path());
    const isotest::ToolResult made = isotest::RunTool(
        {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", out.string(), "synth",
         std::to_string(seconds), "sine", "440", "vol", std::to_string(volume)});
    EXPECT_EQ(made.exitCode, 0) << made.errors;
    return out;
}

// Appends `files` as tracks titled by their names and counts the totals.
inline void AddTracks(ReferenceWinCtlr& w, const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files)
        w.audioList()->appendTrack(QString::fromStdString(file.string()),
                                   QString::fromStdString(file.stem().string()));
    w.ALupdateAudioTrackInfo({});
}

inline AudioTrackInfo& TrackRecordAt(gui::BaseLayoutWinCtlr& w, int row) {
    return *gui::TrackRecord(NodeAtIndex(w.ALgetAudioListRef(), static_cast<uint32_t>(row)));
}

// The drive list launched over one emulated CD recorder holding a blank CD-R.
class AudioRecorderFixture : public ProjectWindowFixture {
  protected:
    AudioRecorderFixture() {
        recorder = Plug(platform::emulator::CdRecorderModel(),
                        platform::emulator::MakeBlankMedium(platform::emulator::BlankKind::CdR));
        Launch();
        WaitForDiscs();
    }
    ~AudioRecorderFixture() override {
        Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    }

    uint32_t recorder = 0;
};

}  // namespace projectwindowtest
