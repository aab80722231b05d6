#pragma once
// What the live recording's two I/O callbacks share with the window: the last block (for
// monitoring), the counters, the gain, the length limit and the stop request. The record
// callback runs on the recording device's I/O thread, the monitor callback on the output
// device's; everything else on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "GUI/LiveAudioWindow/LiveAudioRules.h"
#include "GUI/LiveAudioWindow/RecordingFile.h"
#include "Platform/Kit/Multimedia/AudioStream.h"

namespace liveaudio {

// m_forceQuit: why the stop check ends a recording.
enum ForceQuit : int32_t {
    kKeepRecording = 0,
    kLengthLimit = -1,  // the limit was reached, or no file could be made or written
    kDeviceGone = -2,
};

class LiveRecorder {
  public:
    // Called on the record callback's thread; the window hands them to the main thread.
    struct Updates {
        std::function<void(uint32_t framesRecorded)> duration;    // each new whole second
        std::function<void(int32_t left, int32_t right)> meters;  // every third block
    };

    explicit LiveRecorder(Updates updates) : updates_(std::move(updates)) {}

    // Main thread, before the I/O starts: a new recording into `file` of at most
    // `maxSeconds` seconds.
    void begin(RecordingFile* file, uint32_t maxSeconds);
    // Main thread, after the I/O stopped: the recording's file is no longer written.
    void end();
    void limitTo(uint32_t maxSeconds) { maxSeconds_ = maxSeconds; }

    void setGain(double left, double right) {
        adjustLeft_ = left;
        adjustRight_ = right;
    }
    void forceQuit(ForceQuit why) { forceQuit_ = why; }
    int32_t forceQuitCode() const { return forceQuit_; }

    uint32_t recordedFrames() const { return recordedFrames_; }
    uint32_t recordedSeconds() const { return recordedFrames_ / kSampleRate; }
    uint32_t maxSeconds() const { return maxSeconds_; }
    int32_t blocksRecorded() const;

    // The I/O targets (Algorithms 2 and 5), any thread.
    int recordIO(const platform::kit::AudioBufferList& input, platform::kit::AudioBufferList&);
    int playbackIO(const platform::kit::AudioBufferList&, platform::kit::AudioBufferList& output);

  private:
    const Updates updates_;
    mutable std::mutex lock_;  // buf_, bufFrames_, the block counters and the file's slots
    float buf_[RecordingFile::kBlockFrames * 2] = {};
    size_t bufFrames_ = 0;
    int32_t lastRead_ = 0;
    int32_t lastWrite_ = 0;
    RecordingFile* file_ = nullptr;

    std::atomic<double> adjustLeft_{1.0};
    std::atomic<double> adjustRight_{1.0};
    std::atomic<uint32_t> recordedFrames_{0};
    std::atomic<uint32_t> maxSeconds_{0};
    std::atomic<int32_t> forceQuit_{kKeepRecording};
};

}  // namespace liveaudio
