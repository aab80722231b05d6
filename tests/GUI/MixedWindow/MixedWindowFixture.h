#pragma once
// The mixed-mode and CD-Extra windows offscreen over emulated recorders: the project window
// fixture with the program's documents, temporary folders, tracks of known samples and a
// small data folder.

#include <QPushButton>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GUI/MixedWindow/CDExtraWinCtlr.h"
#include "GUI/MixedWindow/MixedModeWinCtlr.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"

namespace mixedwindowtest {

class MixedWindowFixture : public projectwindowtest::ProjectWindowFixture {
  protected:
    MixedWindowFixture();
    ~MixedWindowFixture() override;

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
    void ChooseDestination(deviceRef writer);
    uint32_t PlugAndLaunch(std::shared_ptr<platform::emulator::Medium> medium);
    bool Attached(const char* sheet);
    QPushButton* Button(const char* name);
    uint16_t DriveStatus(deviceRef drive);
    // Presses Burn; the title of the alert it showed, if any.
    QString PressBurn();

    std::unique_ptr<gui::DataAudioWinCtlr> window;
    std::vector<std::string> pcm;
};

// A WAV file of the samples.
std::string Wave(const std::string& samples);

}  // namespace mixedwindowtest
