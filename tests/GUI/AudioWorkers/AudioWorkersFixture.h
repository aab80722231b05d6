#pragma once
// The workers' tests: the application's drive list over emulated recorders, temporary folders
// on a scratch volume, a fake track list, and audio CDs whose tracks hold known samples.

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "tests/GUI/AudioWorkers/FakeTrackList.h"
#include "tests/GUI/DriveInfo/DriveInfoFixture.h"

namespace audioworkerstest {

class AudioWorkersFixture : public driveinfotest::DriveInfoFixture {
  protected:
    AudioWorkersFixture();
    ~AudioWorkersFixture() override;

    // Plugs a recorder holding an audio CD of `tracks` three-second tracks; track n's PCM (as
    // the disc holds it, little-endian) is pcm[n - 1].
    deviceRef PlugAudioCd(int tracks);
    // The GVFS form of track n of the CD in `drive`.
    std::string CddaPath(deviceRef drive, int track) const;
    // A reserved temporary file and a pending track for track n, as a drop makes them, and
    // its copy job.
    gui::CDTrackCopyJob PendingTrack(deviceRef drive, int track);
    // The AIFF the copy of track n must give.
    std::string ExpectedAiff(int track) const;
    // Files left beside `path` (temporary names included).
    static std::vector<std::string> FilesBeside(const std::string& path);
    static void Until(const std::function<bool()>& done, const char* what);

    FakeTrackList list;
    std::vector<std::string> pcm;
    std::shared_ptr<platform::emulator::Medium> medium;
};

std::string ReadFile(const std::string& path);

}  // namespace audioworkerstest
