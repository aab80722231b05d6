/*
 * Checks the recorder without a window: a scripted microphone's stream calls recordIO, which
 * scales the samples and passes them to a RecordingFile, and the finished AIFF file is read back
 * and compared. A recording needs a fixed order: open the file, begin the recorder, start the
 * stream, and at the end stop the stream, end the recorder, finish the file. Record and Stop keep
 * that order. Where exact buffers matter, a test leaves the stream idle and calls recordIO and
 * playbackIO itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "GUI/LiveAudioWindow/LiveRecorder.h"
#include "tests/GUI/LiveAudioWindow/AiffSamples.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/Kit/ScriptedAudio.h"

namespace liverecordertest {
namespace {

using namespace liveaudio;
using namespace platform::kit;
using testsupport::Q;
using testsupport::ScriptedAudioBackend;
using testsupport::ScriptedDevice;

// Frame 0 gives -32768 and frame 1 gives -32671. As 97 is odd, the left values repeat only after
// 65536 frames, so within a second each one is different and a lost or swapped block shows. The
// subtraction wraps in unsigned arithmetic and the cast brings it back to the signed value.
// Halving before negating keeps the right channel in range, as 32768 would not fit in 16 bits.
int16_t Pattern(uint64_t frame, int channel) {
    // A saw of full range on the left, its negative at half on the right.
    const auto v = static_cast<int16_t>((frame * 97) % 65536 - 32768);
    return channel == 0 ? v : static_cast<int16_t>(-(v / 2));
}

// A recorder wired as the window wires it: the record callback of a scripted input's
// stream feeds a recording file; the updates are counted.
class LiveRecorderTest : public ::testing::Test {
  protected:
    void Install(ScriptedDevice mic) {
        backend_ = std::make_shared<ScriptedAudioBackend>(
            std::vector<ScriptedDevice>{std::move(mic), Speakers()}, "mic", "spk");
        // The scripted server has to be installed before the default input is looked up, or the
        // stream would not belong to the scripted microphone.
        installed_.emplace(backend_);
        stream_.emplace(*AudioDevices::defaultInputDevice(), AudioDirection::Input);
        stream_->setIOTarget([this](const AudioBufferList& in, AudioBufferList& out) {
            return recorder_.recordIO(in, out);
        });
    }
    static ScriptedDevice Speakers() {
        ScriptedDevice d;
        d.uniqueId = "spk";
        d.name = "Speakers";
        d.inputChannels = 0;
        d.outputChannels = 2;
        return d;
    }
    // A `totalFrames` of 0 delivers without end. `perDelivery` sets how many frames reach one
    // callback, which lets a test choose deliveries larger or smaller than the recorder's own
    // blocks.
    static ScriptedDevice Mic(uint64_t totalFrames, size_t perDelivery = 2048, int channels = 2) {
        ScriptedDevice d;
        d.uniqueId = "mic";
        d.name = "Microphone";
        d.inputChannels = channels;
        d.framesPerDelivery = perDelivery;
        d.totalFrames = totalFrames;
        d.sample = Pattern;
        return d;
    }
    // Without `start` the test drives the callbacks itself.
    void Record(uint32_t maxSeconds, bool start = true) {
        // A failed ASSERT leaves only this helper and not the calling test, and it needs a
        // function that returns void. File and recorder are ready before the stream starts, since
        // its first callback already records.
        ASSERT_TRUE(file_.open(Q(path_)));
        recorder_.begin(&file_, maxSeconds);
        if (start)
            ASSERT_TRUE(stream_->startIO());
    }
    uint64_t Stop() {
        // The stream stops first, so that no callback fills the file while it is being finished.
        // The result is the finished file's size in bytes.
        stream_->stopIO();
        recorder_.end();
        return file_.finish();
    }

    testsupport::ScopedTimeScale fast_{0.01};
    testsupport::TempDir dir_;
    std::filesystem::path path_ = dir_.Path() / "Track(10:00:00).aiff";
    // The counters are atomic, so the updates may come from another thread than the one reading
    // them. They are declared ahead of the recorder, whose callbacks use them, and so outlive it.
    std::atomic<int> durations_{0};
    std::atomic<uint32_t> lastDuration_{0};
    std::atomic<int> meters_{0};
    LiveRecorder recorder_{{[this](uint32_t frames) {
                                ++durations_;
                                lastDuration_ = frames;
                            },
                            [this](int32_t, int32_t) { ++meters_; }}};
    RecordingFile file_;
    std::shared_ptr<ScriptedAudioBackend> backend_;
    std::optional<testsupport::ScopedAudioBackend> installed_;
    // Declared last and therefore destroyed first: its callback uses the recorder and the file,
    // which must still exist until the stream is gone.
    std::optional<AudioStream> stream_;
};

TEST_F(LiveRecorderTest, EveryFrameOfLargeDeliveriesIsRecordedTimesTheGain) {
    Install(Mic(44100));
    const double gain = dbToScalar(-6);
    recorder_.setGain(gain, gain);
    Record(4680);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return backend_->framesDelivered("mic") == 44100; }));
    // Delivered frames are not yet recorded frames, so both counts are awaited before the stop.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return recorder_.recordedFrames() == 44100; }));
    EXPECT_EQ(Stop(), 54u + 176400u);
    EXPECT_EQ(recorder_.recordedSeconds(), 1u);
    EXPECT_EQ(recorder_.forceQuitCode(), kKeepRecording);
    // 2048-frame deliveries: four blocks each, 87 blocks in all (the last one short).
    EXPECT_EQ(recorder_.blocksRecorded(), 87);
    // One meter update for three blocks: 87 / 3 = 29. The blocks come from 21 full deliveries of
    // four, 84 in all, and a last delivery of 1092 frames, split into 512, 512 and 68.
    EXPECT_EQ(meters_.load(), 29);
    EXPECT_EQ(durations_.load(), 1);
    EXPECT_EQ(lastDuration_.load(), 44100u);

    const std::vector<int16_t> samples = liveaudiotest::AiffSamples(path_);
    ASSERT_EQ(samples.size(), 88200u);
    for (uint64_t f = 0; f < 44100; ++f) {
        for (int c = 0; c < 2; ++c) {
            const float in = static_cast<float>(Pattern(f, c)) / 32768.0f;
            ASSERT_EQ(samples[2 * f + c], toSample(static_cast<double>(in) * gain))
                << f << "/" << c;
        }
    }
}

TEST_F(LiveRecorderTest, GainAboveFullScaleClips) {
    Install(Mic(4096));
    // 6 dB is a factor of about 1.995, so input beyond roughly half of full scale clips. That is
    // about half of the 4096 left samples. The right channel peaks at 0.5 x 1.995 = 0.998 and
    // stays just below the limit.
    recorder_.setGain(dbToScalar(6), dbToScalar(6));
    Record(4680);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return recorder_.recordedFrames() == 4096; }));
    Stop();
    const std::vector<int16_t> samples = liveaudiotest::AiffSamples(path_);
    ASSERT_EQ(samples.size(), 8192u);
    EXPECT_EQ(samples[0], -32768);  // -1.0 x 1.995
    int clipped = 0;
    for (int16_t s : samples)
        clipped += (s == 32767 || s == -32768) ? 1 : 0;
    EXPECT_GT(clipped, 1000);
}

TEST_F(LiveRecorderTest, AMonoInputIsRecordedAsEqualLeftAndRight) {
    Install(Mic(2048, 512, 1));
    Record(4680);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return recorder_.recordedFrames() == 2048; }));
    Stop();
    const std::vector<int16_t> samples = liveaudiotest::AiffSamples(path_);
    ASSERT_EQ(samples.size(), 4096u);
    for (size_t f = 0; f < 2048; ++f) {
        ASSERT_EQ(samples[2 * f], samples[2 * f + 1]) << f;
        ASSERT_EQ(samples[2 * f], toSample(Pattern(f, 0) / 32768.0f)) << f;
    }
}

TEST_F(LiveRecorderTest, TheLengthLimitEndsTheRecordingAtExactlyItsLength) {
    Install(Mic(0, 700));  // delivers without end, in blocks that do not divide a second
    Record(1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return recorder_.forceQuitCode() == kLengthLimit; }));
    // Lets the microphone run thousands of frames past the 44100 of the limit, to show that
    // deliveries after the end add nothing to the file or the count.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return backend_->framesDelivered("mic") > 50000; }));
    EXPECT_EQ(Stop(), 54u + 176400u);
    EXPECT_EQ(recorder_.recordedFrames(), 44100u);
}

TEST_F(LiveRecorderTest, BlocksWithoutChannelsOrBuffersAreSkipped) {
    Install(Mic(0));
    Record(10, false);
    AudioBufferList none;
    EXPECT_EQ(recorder_.recordIO(none, none), 0);
    AudioBufferList zero;
    float data[4] = {};
    zero.numberBuffers = 1;
    // Sixteen bytes of data but a channel count of 0, from which no number of frames can be worked
    // out. The block has to be passed over before anything is divided by that count.
    zero.buffers[0] = {0, sizeof data, data};
    EXPECT_EQ(recorder_.recordIO(zero, none), 0);
    EXPECT_EQ(recorder_.recordedFrames(), 0u);
    EXPECT_EQ(recorder_.blocksRecorded(), 0);
    recorder_.end();
    file_.finish();
}

TEST_F(LiveRecorderTest, StoppingMidStreamFinishesTheFileWithWhatWasRecorded) {
    Install(Mic(0, 333));
    Record(4680);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return recorder_.recordedFrames() > 10000; }));
    const uint64_t size = Stop();
    EXPECT_EQ(size, 54u + 4ull * recorder_.recordedFrames());
    EXPECT_EQ(std::filesystem::file_size(path_), size);
    // Nothing comes after the stop.
    const uint32_t frames = recorder_.recordedFrames();
    // The condition stays false, so this just lets the given time pass, in which a late callback
    // would raise the count.
    testsupport::pumpUntil([] { return false; }, 30);
    EXPECT_EQ(recorder_.recordedFrames(), frames);
}

TEST_F(LiveRecorderTest, TheMonitorPlaysEachNewBlockOnceAndLeavesTheOutputAloneOtherwise) {
    Install(Mic(0));
    Record(10, false);
    float in[4] = {0.5f, -0.25f, 0.125f, 0.0f};
    AudioBufferList input;
    input.numberBuffers = 1;
    input.buffers[0] = {2, sizeof in, in};
    AudioBufferList none;
    float out[8];
    // 7.0 lies outside the range of sound samples, so an element that still holds it was not
    // written by the monitor.
    std::fill(std::begin(out), std::end(out), 7.0f);
    AudioBufferList output;
    output.numberBuffers = 1;
    output.buffers[0] = {1, sizeof out, out};  // a mono output of eight frames

    recorder_.playbackIO(none, output);
    EXPECT_EQ(out[0], 7.0f);  // nothing recorded yet
    recorder_.recordIO(input, none);
    recorder_.playbackIO(none, output);
    EXPECT_EQ(out[0], 0.5f);  // the left channel of each frame of the block
    EXPECT_EQ(out[1], 0.125f);
    EXPECT_EQ(out[2], 7.0f);  // the block had two frames only
    out[0] = 7.0f;
    recorder_.playbackIO(none, output);
    EXPECT_EQ(out[0], 7.0f);  // no new block
    recorder_.end();
    file_.finish();
}

TEST_F(LiveRecorderTest, MonitoringThroughTheOutputDeviceWhileRecording) {
    Install(Mic(0, 512));
    AudioStream speaker(*AudioDevices::defaultOutputDevice(), AudioDirection::Output);
    speaker.setIOTarget([this](const AudioBufferList& in, AudioBufferList& out) {
        return recorder_.playbackIO(in, out);
    });
    Record(4680);
    // Only the speaker's first second is kept: it starts once there is sound to monitor.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return recorder_.blocksRecorded() > 0; }));
    // The speaker is a second stream beside the microphone's, so recordIO and playbackIO now work
    // on the same recorder during one take.
    ASSERT_TRUE(speaker.startIO());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return backend_->framesRendered("spk") > 20000; }));
    speaker.stopIO();
    Stop();
    const std::vector<int16_t> played = backend_->rendered("spk");
    EXPECT_TRUE(std::any_of(played.begin(), played.end(), [](int16_t s) { return s != 0; }));
}

}  // namespace
}  // namespace liverecordertest
