#pragma once
// Opening outside audio files: local regular files only, read through the file protocol and
// the audio container demuxers alone, so that a playlist, a URL or a concatenation never makes
// the library open anything else.

#include <cstdint>
#include <string>

#include "Platform/Media/FFmpegHandles.h"

namespace platform::media {

struct AudioInput {
    FormatPtr format;
    int stream = -1;  // the first audio stream
};

// Corrupt packets are skipped, but never without end: a demuxer that stops advancing would
// otherwise loop for ever.
class CorruptRun {
  public:
    // True when `result` is a corrupt packet worth skipping; any success resets the run.
    bool Skip(int result) {
        if (result != AVERROR_INVALIDDATA)
            return false;
        return ++run_ <= kLimit;
    }
    void Reset() { run_ = 0; }

  private:
    static constexpr int kLimit = 1000;
    int run_ = 0;
};

// An empty format when the file is refused or holds no audio stream (the cause goes to the
// diagnostics).
AudioInput OpenAudioInput(const std::string& path);

// The source's length in frames of its own sample rate, as a full decode gives it.
uint32_t SourceFrameCount(const std::string& path, const AudioInput& input, int sampleRate);

}  // namespace platform::media
