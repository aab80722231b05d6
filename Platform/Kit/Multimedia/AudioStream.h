#pragma once
// A window's own instance of a sound device: its I/O runs on the device's I/O thread and
// calls the window's I/O target with blocks of at most 512 frames of interleaved floats
// (-1.0 to 1.0). Other users of the same device are not disturbed; each window makes its own.

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Kit/Multimedia/AudioDevices.h"

namespace platform::kit {

class AudioBackendStream;

struct AudioBuffer {
    uint32_t channels = 0;      // interleaved
    uint32_t dataByteSize = 0;  // frames x channels x 4
    float* data = nullptr;
};

// The I/O target uses only the first buffer; a list may hold none.
struct AudioBufferList {
    uint32_t numberBuffers = 0;
    AudioBuffer buffers[1];
};

// An input stream gets a list with one buffer in `input` and an empty `output`; an output
// stream the reverse, its buffer silent until the target fills it. Answers 0.
using AudioIOProc = std::function<int(const AudioBufferList& input, AudioBufferList& output)>;

class AudioStream {
  public:
    static constexpr size_t kMaxBlockFrames = 512;

    AudioStream(const AudioDevice& device, AudioDirection direction);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    const AudioDevice& device() const { return device_; }

    // Main thread, while the I/O is stopped.
    void setIOTarget(AudioIOProc target) { target_ = std::move(target); }
    // Runs on the main thread when the device leaves the device list.
    void setDeviceGoneHandler(std::function<void()> gone) { gone_ = std::move(gone); }
    bool deviceGone() const { return deviceGone_; }

    // False, with error() set, when the device cannot start.
    bool startIO();
    // Returns once the I/O target has returned for the last time.
    void stopIO();
    bool isRunning() const { return stream_ != nullptr; }
    const QString& error() const { return error_; }

    // Cuts `frames` 16-bit frames into blocks of at most kMaxBlockFrames floats (sample /
    // 32,768) in `scratch` and hands each to `target` as an input list. No block for 0
    // channels. Allocates only when `scratch` is too small.
    static void deliverInBlocks(const int16_t* samples, size_t frames, int channels,
                                std::vector<float>& scratch, const AudioIOProc& target);
    // Fills `frames` 16-bit frames from `target` a block at a time (floats clipped to
    // -1.0 .. 1.0, times 32,767).
    static void renderInBlocks(int16_t* samples, size_t frames, int channels,
                               std::vector<float>& scratch, const AudioIOProc& target);

  private:
    void DeviceListChanged(const QVariantList& goneIds);

    const AudioDevice device_;
    const AudioDirection direction_;
    AudioIOProc target_;
    std::function<void()> gone_;
    std::atomic<bool> deviceGone_{false};
    std::vector<float> scratch_;  // owned by the I/O thread while it runs
    std::unique_ptr<AudioBackendStream> stream_;
    QString error_;
};

}  // namespace platform::kit
