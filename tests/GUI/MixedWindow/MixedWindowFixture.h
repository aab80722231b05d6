#pragma once
// The mixed-mode and CD-Extra windows offscreen over emulated recorders: the project window
// fixture with the program's documents, temporary folders, tracks of known samples and a
// small data folder.

#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GUI/MixedWindow/CDExtraWinCtlr.h"
#include "GUI/MixedWindow/MixedModeWinCtlr.h"
#include "tests/GUI/ProjectWindow/support/WindowFixture.h"

namespace mixedwindowtest {

class MixedWindowFixture : public projectwindowtest::WindowFixture<gui::DataAudioWinCtlr> {
  protected:
    // A shown window of kind T, owned by the fixture and idle-waited at the end.
    template <class T>
    T& NewWindow() {
        auto owned = OpenWindow<T>();
        T& made = *owned;
        window = std::move(owned);
        return made;
    }
    // Two files and a folder below "data"; the window's tree becomes them.
    void LoadData();
    // Tracks of `seconds` each, with known samples (pcm[i] for track i + 1), in the list.
    void AddTracks(int count, int seconds = 1);
    // A CD recorder holding `medium`, the drive list launched and the discs read.
    uint32_t PlugAndLaunch(std::shared_ptr<platform::emulator::Medium> medium) {
        return WindowFixture::PlugAndLaunch(platform::emulator::CdRecorderModel(),
                                            std::move(medium));
    }
    // Presses Burn; the title of the alert it showed, if any.
    QString PressBurn() { return ProjectWindowFixture::PressBurn(*window); }

    std::vector<std::string> pcm;
};

// A WAV file of the samples.
std::string Wave(const std::string& samples);

}  // namespace mixedwindowtest
