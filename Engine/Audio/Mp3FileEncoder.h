#pragma once
// Encodes one audio file into an MP3 file, or copies an MP3 file, on the caller's (worker)
// thread: progress in shared byte counters, a cancel flag another thread may set at any
// time. The output is written under a temporary name beside it and takes its name only once
// complete, so a stopped or failed file never replaces what stood there (not even its own
// source).

#include <atomic>
#include <cstdint>
#include <string>

#include "Platform/Media/Mp3Encoder.h"

// The user's MP3 settings: quality 0, 1 or 2; bit rate in kbit/s; channels 1 or 2, two
// coded as joint stereo or as left and right apart.
struct Mp3EncoderSettings {
    int quality = 0;
    int bitRate = 128;
    int channels = 2;
    Mp3EncStereo stereo = Mp3EncStereo::kJoint;
};

// Source bytes, written by the worker and read by the progress display.
struct Mp3EncodeCounters {
    std::atomic<double> currentBytesRead{0};
    std::atomic<double> currentTotalBytes{0};
    std::atomic<double> overallBytesRead{0};
    std::atomic<double> overallTotalBytes{0};
};

// The run's ancillary data: "Ancillary Data" in a 1,024-byte buffer, offered from position
// (length - left) while anything is left; the encoder may lower `left`.
struct Mp3AncillaryData {
    Mp3AncillaryData();
    uint8_t bytes[1024];
    uint32_t length = 14;
    uint32_t left = 14;
};

// The six encoder calls; tests put failing ones in place of the real ones.
struct Mp3EncoderCalls {
    decltype(&mp3EncOpen) open;
    decltype(&mp3EncGetSupportedFormatList) formatList;
    decltype(&mp3EncSetOutputFormat) setFormat;
    decltype(&mp3EncGetFormat) format;
    decltype(&mp3EncEncode) encode;
    decltype(&mp3EncClose) close;
};
const Mp3EncoderCalls& DefaultMp3EncoderCalls();

enum class Mp3FileOutcome {
    kEncoded,    // the output is complete
    kCopied,     // an MP3 source copied unchanged
    kCancelled,  // stopped by the cancel flag; the output was not made
    kFailed,     // the encoder refused the input or failed; the output was not made
    kStopRun,    // the source cannot be read or the output cannot be made: no later file
};

struct Mp3FileResult {
    Mp3FileOutcome outcome = Mp3FileOutcome::kFailed;
    // The encoder ran on the file (also when it was cancelled or failed on the way).
    bool counted = false;
};

// The bit rate and channels asked for, else the list's last entry (stereo, highest rate).
const Mp3EncFormat* ChooseMp3Format(const Mp3EncFormatList& list, int bitRate, int channels);

class Mp3FileEncoder {
  public:
    Mp3FileEncoder(Mp3EncodeCounters& counters, const std::atomic<bool>& cancel,
                   Mp3AncillaryData& ancillary,
                   const Mp3EncoderCalls& calls = DefaultMp3EncoderCalls());

    // 16-bit PCM of AIFF, AIFF-C and WAV files is read directly, in the file's own byte
    // order; every other source through the decoder (44,100 Hz stereo).
    Mp3FileResult Encode(const std::string& source, const std::string& output,
                         const Mp3EncoderSettings& settings);
    // Copies the source unchanged, a hundredth at a time.
    Mp3FileResult Copy(const std::string& source, const std::string& output);

  private:
    class Job;
    bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }
    void Advance(double bytes);

    Mp3EncodeCounters& counters_;
    const std::atomic<bool>& cancel_;
    Mp3AncillaryData& ancillary_;
    const Mp3EncoderCalls& calls_;
};
