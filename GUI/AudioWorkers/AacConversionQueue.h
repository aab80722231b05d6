#pragma once
// The AAC-to-AIFF conversion queue of one audio track list: files are queued with the row
// they belong at, converted one after the other on one worker thread (AudioBMP_Mgr, AIFF at
// 44,100 Hz, 16 bit, stereo), and the results of a run enter the list together when no file
// is left, each at its remembered row with its CD-Text title and performer. A file that
// cannot be converted is not inserted: its temporary file goes and the list announces an
// invalid file. Main thread only, but for the worker itself.
//
// The worker shares the queue with the list: once the window closes no further file starts,
// once the list goes the running conversion is cancelled and nothing is handed back.

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Engine/Audio/AudioBMP_Mgr.h"
#include "GUI/AudioWorkers/AudioWorkerHost.h"

namespace gui {

class AacConversionQueue {
  public:
    // Converts one file; AudioBMP_Mgr unless a test gives its own.
    using Converter = std::function<AudioBMP_Mgr::Result(const std::string& source,
                                                         const std::string& destination,
                                                         const std::atomic<bool>* cancel)>;

    explicit AacConversionQueue(AudioWorkerHost& host, Converter convert = {});
    ~AacConversionQueue();
    AacConversionQueue(const AacConversionQueue&) = delete;
    AacConversionQueue& operator=(const AacConversionQueue&) = delete;

    // Queues `source` (an empty path is ignored) to be inserted at `position` (-1 appends),
    // with the texts given; starts a run unless one is under way. Without a temporary file
    // the list announces the end of a conversion and the lack of space, and drops the file.
    void convertAACToAIFFTitleArtistPosition(const QString& source, const QString& title,
                                             const QString& artist, int position);
    // The name of the file being converted; empty when none.
    QString currentAACConvertFile() const;
    // The user's Cancel: the file being converted is given up and no file queued so far is
    // converted or added; their temporary files go, and the run's end is posted with
    // cancelledConversionUserInfo naming them. Files queued later start a run of their own.
    void cancel();
    // Once set, no further file starts converting.
    void setWindowIsClosing(bool closing);
    // Whether a run is under way or its results wait to go in (the marker timer is present).
    bool isConverting() const;

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

// The converter the queue uses by default: one AudioBMP_Mgr run, AIFF for a name not ending
// in ".wav".
AudioBMP_Mgr::Result ConvertOneAudioFile(const std::string& source, const std::string& destination,
                                         const std::atomic<bool>* cancel);

}  // namespace gui
