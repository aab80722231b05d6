/*
 * Serves two audio callbacks that share one stereo block under a lock: recordIO fills it, applies
 * the gain and puts the samples into the file's next slot, and playbackIO plays the same block.
 * begin resets the state for a new file and end takes the file away, after which recordIO stores
 * nothing. Reaching the limit or failing to store leaves a code in forceQuit_ for the owner to act
 * on; the callbacks do not stop the stream themselves.
 */
#include "GUI/LiveAudioWindow/LiveRecorder.h"

#include <algorithm>

namespace liveaudio {

using platform::kit::AudioBuffer;
using platform::kit::AudioBufferList;

void LiveRecorder::begin(RecordingFile* file, uint32_t maxSeconds) {
    std::lock_guard guard(lock_);
    file_ = file;
    lastRead_ = 0;
    lastWrite_ = 0;
    bufFrames_ = 0;
    recordedFrames_ = 0;
    maxSeconds_ = maxSeconds;
    forceQuit_ = kKeepRecording;
}

void LiveRecorder::end() {
    std::lock_guard guard(lock_);
    file_ = nullptr;
}

int32_t LiveRecorder::blocksRecorded() const {
    std::lock_guard guard(lock_);
    return lastWrite_;
}

int LiveRecorder::recordIO(const AudioBufferList& input, AudioBufferList&) {
    const uint64_t limitFrames = static_cast<uint64_t>(maxSeconds_) * kSampleRate;
    const uint32_t before = recordedFrames_;
    if (before >= limitFrames) {
        forceQuit_ = kLengthLimit;
        return 0;
    }
    if (input.numberBuffers == 0 || input.buffers[0].channels == 0 ||
        input.buffers[0].data == nullptr)
        return 0;
    const AudioBuffer& in = input.buffers[0];
    // Never past the limit, so the recording is exactly as long as the room it was given.
    size_t n = std::min<size_t>(in.dataByteSize / in.channels / sizeof(float),
                                RecordingFile::kBlockFrames);
    // With 440,800 frames recorded of a 10-second limit of 441,000, at most 200 more are taken.
    n = static_cast<size_t>(std::min<uint64_t>(n, limitFrames - before));
    if (n == 0)
        return 0;
    BlockPeaks peaks;
    int32_t block = 0;
    {
        std::lock_guard guard(lock_);
        // end() may have run since the checks above.
        if (file_ == nullptr)
            return 0;
        uint8_t* slot = file_->slotToFill();
        if (slot == nullptr || file_->failed()) {
            // The disk cannot keep up or failed: stop rather than lose sound unnoticed.
            file_->noteDropped(n);
            forceQuit_ = kLengthLimit;
            return 0;
        }
        block = ++lastWrite_;
        audioCopy(in.data, in.channels, buf_, 2, n);
        bufFrames_ = n;
        // Works in place on buf_, so playback gets the gain as well.
        peaks = applyGainAndConvert(buf_, n, adjustLeft_, adjustRight_, slot);
        file_->commit(n);
    }
    // The lock is released by now, so the listeners do not hold up playbackIO or end().
    const uint32_t after = before + static_cast<uint32_t>(n);
    recordedFrames_ = after;
    // Fires when a whole second is crossed: going from 44,000 to 44,200 does, from 44,200 to
    // 44,700 does not.
    if (after / kSampleRate != before / kSampleRate && updates_.duration)
        updates_.duration(after);
    if (after >= limitFrames)
        forceQuit_ = kLengthLimit;
    if (block % 3 == 0 && updates_.meters)
        updates_.meters(peaks.left, peaks.right);
    return 0;
}

int LiveRecorder::playbackIO(const AudioBufferList&, AudioBufferList& output) {
    if (output.numberBuffers == 0 || output.buffers[0].channels == 0)
        return 0;
    AudioBuffer& out = output.buffers[0];
    // 4,096 bytes in 2 channels are 512 frames of 4-byte floats.
    size_t m = std::min<size_t>(out.dataByteSize / out.channels / sizeof(float),
                                RecordingFile::kBlockFrames);
    std::lock_guard guard(lock_);
    m = std::min(m, bufFrames_);  // only the frames of the last block
    // A block is played once: without a newer one the output is left as it came.
    if (lastRead_ != lastWrite_) {
        lastRead_ = lastWrite_;
        audioCopy(buf_, 2, out.data, out.channels, m);
    }
    return 0;
}

}  // namespace liveaudio
