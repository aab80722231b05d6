#pragma once
// The live-recording window offscreen: the program's "LiveAudio CD" document over emulated
// recorders and a scripted sound server whose microphone plays a known pattern.

#include <QPushButton>
#include <QString>

#include <memory>
#include <optional>

#include "GUI/LiveAudioWindow/LiveAudioWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/Services/VYRUtils.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/Kit/ScriptedAudio.h"

namespace liveaudiowindowtest {

// Sample `channel` of frame `frame` of the scripted microphones.
int16_t MicSample(uint64_t frame, int channel);

class LiveAudioWindowFixture : public projectwindowtest::ProjectWindowFixture {
  protected:
    LiveAudioWindowFixture();
    ~LiveAudioWindowFixture() override;

    // A microphone delivering `totalFrames` frames (0: without end) of MicSample.
    static testsupport::ScriptedDevice Mic(const char* uid, const char* name,
                                           uint64_t totalFrames = 0);
    // The sound server with `devices`, the first the default input; a speaker besides.
    void InstallSound(std::vector<testsupport::ScriptedDevice> devices);
    // A new "LiveAudio CD" document, as the chooser opens it.
    gui::LiveAudioWinCtlr& NewWindow();
    QPushButton* RecordButton();
    void PressRecord();
    // Records until `frames` frames are in, then presses the button again.
    void RecordFrames(uint32_t frames);
    uint32_t TrackCount();
    QString TrackPath(uint32_t index);
    QStringList MenuTitles();
    // Titles of the alerts shown so far.
    QStringList AlertTitles();
    // Free bytes the volume of a recording reports, until the test ends; the temporary
    // folders' volume has room.
    void SetFreeBytesForRecordings(uint64_t bytes);

    std::shared_ptr<testsupport::ScriptedAudioBackend> sound;
    std::optional<testsupport::ScopedAudioBackend> installedSound;
    gui::ProjectDocument* document = nullptr;
    gui::LiveAudioWinCtlr* window = nullptr;

  private:
    std::optional<VYRUtils::FreeSpaceProvider> previousFreeSpace_;
};

}  // namespace liveaudiowindowtest
