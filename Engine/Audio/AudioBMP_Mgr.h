#pragma once
// Converts audio files into WAV or AIFF files on the caller's (worker) thread, reporting
// progress and honouring a cancel flag that another thread may set at any time. The windows
// wrap it with their progress bar and hand its reports to the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Engine/Audio/AudioFileHeaders.h"

class AudioBMP_Mgr {
  public:
    // value: 0 to 100, 100 only once every file is converted; currentFile: the source's name.
    using ProgressSink = std::function<void(double value, const std::string& currentFile)>;
    enum class Result { kDone, kCancelled, kFailed };

    // filesToConvert: source path -> destination path; a destination ending in ".wav" becomes
    // WAV, any other AIFF. cancel may be null.
    AudioBMP_Mgr(std::map<std::string, std::string> filesToConvert, ProgressSink progress,
                 const std::atomic<bool>* cancel);

    // Converts every entry in order, each under a temporary name beside its destination
    // that takes the destination's name once the file is whole. Cancelling or a failure (a
    // source that cannot be decoded or read, a destination that cannot be written) stops the
    // run and removes the file being written, leaving what stood at its destination; files
    // finished before stay.
    Result convertFile();

    // The header of a WAV file of fileLength bytes (track extraction writes it last).
    static void createWaveHeader(WaveHeader* out, uint32_t fileLength);

  private:
    class Conversion;
    uint64_t TotalBytes() const;
    bool Cancelled() const;
    void Report(double value, const std::string& source) const;

    std::map<std::string, std::string> filesToConvert_;
    ProgressSink progress_;
    const std::atomic<bool>* cancel_;
};
