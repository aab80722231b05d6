#pragma once
// Opening outside audio files: local regular files only, read through the file protocol and
// the audio container demuxers alone, so that a playlist, a URL or a concatenation never makes
// the library open anything else. What the library may read is bounded too: a damaged file
// (a frame header, then gigabytes of zeros) would otherwise be scanned to its end for the
// next frame, the library holding all it scanned.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/SoundFileView.h"

namespace platform::media {

// Input the library may read without handing out a packet. The probe that opens a file has
// its own, larger bound: it reads the container's header (tags with pictures, a long index)
// before the first packet.
inline constexpr int64_t kProbeInputBound = 64LL << 20;
inline constexpr int64_t kInputWithoutPacketBound = 16LL << 20;

// Counts the bytes the library reads from one file and stops its reading past the bound:
// the library asks between its reads (its interrupt callback).
class InputBound {
  public:
    explicit InputBound(int64_t bound) : bound_(bound) {}
    void Watch(const AVFormatContext* format) { format_ = format; }
    // The library handed out a packet: the bound counts again from here.
    void Restart(int64_t bound);
    // Once reached, the file is read no further.
    bool Reached() const { return reached_; }
    static int Interrupt(void* self);

  private:
    int64_t BytesRead() const;

    const AVFormatContext* format_ = nullptr;
    int64_t mark_ = 0;
    int64_t bound_;
    bool reached_ = false;
};

struct AudioInput {
    // Declared before the format: the library may ask them until the format is closed.
    std::unique_ptr<InputBound> bound;
    std::unique_ptr<SoundFileView> view;
    FormatPtr format;
    int stream = -1;  // the first audio stream

    // The next packet of any stream; AVERROR_EOF at the end of the file, and also where the
    // file gives no packet within the bound: its sound ends there.
    int ReadPacket(AVPacket* packet);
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

// An empty format when the file is refused, holds no audio stream, or its probe reads past
// its bound without finding its streams (the cause goes to the diagnostics).
AudioInput OpenAudioInput(const std::string& path);

// The source's length in frames of its own sample rate, as a full decode gives it.
uint32_t SourceFrameCount(const std::string& path, const AudioInput& input, int sampleRate);

}  // namespace platform::media
