#pragma once
// The background work of an audio track list: the copy of CD tracks to disk, the AAC-to-AIFF
// conversion queue and the CDDB title update. The list hands work over at three points and
// relies on nothing more: each call returns at once. Whatever the workers change in the list
// they change on the main thread, through the list's public members.

#include <QString>

#include <memory>
#include <vector>

#include "Engine/Device/DeviceTypes.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"

namespace platform::kit {
class TableView;
}

namespace gui {

class AudioLayoutCtlr;
class CDTrackCopyWorkers;
class AacConversionQueue;
class CddbTitleUpdate;

class AudioTrackWorkers {
  public:
    explicit AudioTrackWorkers(AudioLayoutCtlr& list);
    virtual ~AudioTrackWorkers();
    AudioTrackWorkers(const AudioTrackWorkers&) = delete;
    AudioTrackWorkers& operator=(const AudioTrackWorkers&) = delete;

    // The list serves `view` from now on (its CDDB observers go on it).
    virtual void install(platform::kit::TableView& view);

    // Queues `path` for conversion; the result goes in at `position` (-1 appends) with
    // `title` and `artist` as its CD-Text (empty: none).
    virtual void convertAACToAIFFTitleArtistPosition(const QString& path, const QString& title,
                                                     const QString& artist, int position);
    // Starts copying `jobs` (CDTrackCopyJob) from the CD in `drive`.
    virtual void startSwapCDTrackToHDThreadFromDriveRef(const std::vector<CDTrackCopyJob>& jobs,
                                                        deviceRef drive);
    // Arranges the CDDB lookup of the list's getArrayOfCDDBNodes().
    virtual void startUpdateCDDBTimer();
    // The source file being converted; empty when none.
    virtual QString currentAACConvertFile();
    // The window is closing: running workers end.
    virtual void setWindowIsClosing(bool closing);

    // The copy of CD tracks, the conversion queue and the CDDB update (for tests).
    CDTrackCopyWorkers& copyWorkers();
    AacConversionQueue& conversionQueue();
    CddbTitleUpdate& titleUpdate();

  protected:
    AudioLayoutCtlr& list_;

  private:
    class Host;
    std::unique_ptr<Host> host_;
    std::unique_ptr<CDTrackCopyWorkers> copy_;
    std::unique_ptr<AacConversionQueue> conversion_;
    std::unique_ptr<CddbTitleUpdate> titles_;
};

}  // namespace gui
