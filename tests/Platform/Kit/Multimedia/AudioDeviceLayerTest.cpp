/*
 * Drives the audio device list and AudioStream with a scripted backend in place of real hardware.
 * Tests describe devices with Input() and Output(), install the backend for their scope and look
 * devices up by name. Some then plug and unplug devices and watch the notifications, while others
 * run streams and compare what the I/O targets saw, sample by sample. Targets of running streams
 * are called on the device's I/O thread, so what they share with the test is locked or atomic. The
 * block cutting and sample conversion are also tested directly, without a device.
 */
#include <gtest/gtest.h>

#include <QVariantList>

#include <atomic>
#include <mutex>
#include <vector>

#include "Platform/Kit/Multimedia/AudioDevices.h"
#include "Platform/Kit/Multimedia/AudioStream.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/Kit/ScriptedAudio.h"

namespace audiodevicelayertest {
namespace {

using namespace platform::kit;
using testsupport::ScriptedAudioBackend;
using testsupport::ScriptedDevice;

ScriptedDevice Input(const char* uid, const char* name, int channels = 2) {
    ScriptedDevice d;
    d.uniqueId = uid;
    d.name = QString::fromUtf8(name);
    d.inputChannels = channels;
    return d;
}

// Built from Input() with zero input channels, so the device can't be taken for a microphone as
// well.
ScriptedDevice Output(const char* uid, const char* name) {
    ScriptedDevice d = Input(uid, name, 0);
    d.outputChannels = 2;
    return d;
}

// Asks for the device list afresh on every call, so it reflects the last plug or unplug. The first
// device with the name wins; nullopt means that none has it.
std::optional<AudioDevice> Named(const QString& name) {
    for (const AudioDevice& d : AudioDevices::devices()) {
        if (d.name == name)
            return d;
    }
    return std::nullopt;
}

// What one I/O target saw: the frame count of each call and every sample.
struct Seen {
    // The target writes on the I/O thread while the test polls frames() on its own.
    std::mutex mutex;
    std::vector<size_t> blocks;
    std::vector<float> samples;
    std::vector<uint32_t> channels;

    // The target keeps a pointer to this object, so a Seen must outlive the running stream that
    // uses it.
    AudioIOProc target() {
        return [this](const AudioBufferList& in, AudioBufferList&) {
            std::lock_guard guard(mutex);
            const AudioBuffer& b = in.buffers[0];
            // Bytes to frames: 4096 bytes in 2 channels of 4-byte floats are 512 frames.
            blocks.push_back(b.dataByteSize / b.channels / sizeof(float));
            channels.push_back(b.channels);
            samples.insert(samples.end(), b.data, b.data + b.dataByteSize / sizeof(float));
            return 0;
        };
    }
    size_t frames() {
        std::lock_guard guard(mutex);
        size_t n = 0;
        for (size_t b : blocks)
            n += b;
        return n;
    }
};

TEST(AudioDeviceLayer, DevicesAreNumberedByTheirUniqueIdNeverZeroAndStable) {
    // The last two arguments name the default input and the default output by unique id.
    auto backend = std::make_shared<ScriptedAudioBackend>(
        std::vector<ScriptedDevice>{Input("mic", "Microphone"), Input("line", "Line In", 1),
                                    Output("spk", "Speakers"), Input("", "No Id")},
        "line", "spk");
    testsupport::ScopedAudioBackend installed(backend);

    const std::vector<AudioDevice> first = AudioDevices::devices();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_NE(first[0].id, 0u);
    EXPECT_NE(first[1].id, 0u);
    EXPECT_NE(first[0].id, first[1].id);
    EXPECT_EQ(first[3].id, 0u);  // no unique id, no number
    EXPECT_EQ(first[1].inputChannels, 1);
    EXPECT_EQ(first[1].channelsFor(AudioDirection::Input), 1);
    EXPECT_EQ(first[2].channelsFor(AudioDirection::Input), 0);
    EXPECT_EQ(first[2].channelsFor(AudioDirection::Output), 2);

    EXPECT_EQ(AudioDevices::defaultInputDevice()->name, QStringLiteral("Line In"));
    EXPECT_EQ(AudioDevices::defaultOutputDevice()->name, QStringLiteral("Speakers"));
    EXPECT_EQ(AudioDevices::deviceWithId(first[0].id)->uniqueId, QByteArray("mic"));
    // 0 means no number, so it finds nothing even though the device without a unique id carries
    // it.
    EXPECT_FALSE(AudioDevices::deviceWithId(0).has_value());
    EXPECT_FALSE(AudioDevices::deviceWithId(first[2].id + 1000).has_value());

    // Another device comes and one goes: the others keep their numbers; the one that comes
    // back gets its own again.
    backend->plug(Input("usb", "USB Mic"));
    // Unplugging the first device would shift the others if numbers followed list positions.
    backend->unplug("mic");
    EXPECT_EQ(Named(QStringLiteral("Line In"))->id, first[1].id);
    EXPECT_FALSE(AudioDevices::deviceWithId(first[0].id).has_value());
    const AudioDeviceId usb = Named(QStringLiteral("USB Mic"))->id;
    EXPECT_NE(usb, 0u);
    EXPECT_NE(usb, first[0].id);
    backend->plug(Input("mic", "Microphone"));
    // The number is remembered for the unique id while the device is away, so anything that stored
    // it stays valid.
    EXPECT_EQ(Named(QStringLiteral("Microphone"))->id, first[0].id);
}

TEST(AudioDeviceLayer, WithoutADefaultInputThereIsNone) {
    // The default input names a device that isn't in the list, and no default output is given.
    // Both lookups must come back empty.
    testsupport::ScopedAudioBackend installed(std::make_shared<ScriptedAudioBackend>(
        std::vector<ScriptedDevice>{Input("mic", "Microphone")}, "gone"));
    EXPECT_FALSE(AudioDevices::defaultInputDevice().has_value());
    EXPECT_FALSE(AudioDevices::defaultOutputDevice().has_value());
}

TEST(AudioDeviceLayer, TheListChangeNamesTheDevicesThatLeftAndTellsTheirStreams) {
    auto backend = std::make_shared<ScriptedAudioBackend>(
        std::vector<ScriptedDevice>{Input("mic", "Microphone"), Input("line", "Line In")});
    testsupport::ScopedAudioBackend installed(backend);
    // Copied before the unplug below; the number is still needed after the device has left the
    // list.
    const AudioDevice mic = *Named(QStringLiteral("Microphone"));
    const AudioDevice line = *Named(QStringLiteral("Line In"));
    AudioStream onMic(mic, AudioDirection::Input);
    AudioStream onLine(line, AudioDirection::Input);
    int micGone = 0;
    int lineGone = 0;
    onMic.setDeviceGoneHandler([&] { ++micGone; });
    onLine.setDeviceGoneHandler([&] { ++lineGone; });

    testsupport::NotificationRecorder recorder({AudioDevices::kListChangedNotification});
    backend->plug(Input("usb", "USB Mic"));
    // An arrival sends the same notification as a departure, but with an empty list of ids.
    ASSERT_EQ(recorder.count(AudioDevices::kListChangedNotification), 1);
    EXPECT_TRUE(
        recorder.received()[0].userInfo.value(AudioDevices::kGoneIdsKey).toList().isEmpty());
    EXPECT_EQ(micGone, 0);

    backend->unplug("mic");
    ASSERT_EQ(recorder.count(AudioDevices::kListChangedNotification), 2);
    const QVariantList gone =
        recorder.received()[1].userInfo.value(AudioDevices::kGoneIdsKey).toList();
    ASSERT_EQ(gone.size(), 1);
    EXPECT_EQ(gone[0].toUInt(), mic.id);
    // The stream on the microphone is told once, and the one on the other device isn't told at
    // all.
    EXPECT_EQ(micGone, 1);
    EXPECT_TRUE(onMic.deviceGone());
    EXPECT_EQ(lineGone, 0);
    EXPECT_FALSE(onLine.deviceGone());
    // A stream cannot start on a device that left.
    onMic.setIOTarget([](const AudioBufferList&, AudioBufferList&) { return 0; });
    // The target was set just before, so its absence can't be the reason for this refusal.
    EXPECT_FALSE(onMic.startIO());
    EXPECT_FALSE(onMic.error().isEmpty());
}

TEST(AudioDeviceLayer, DeliveriesAreCutIntoBlocksOfAtMost512FloatFrames) {
    struct Case {
        size_t frames;
        int channels;
        std::vector<size_t> blocks;
    };
    // Frames, channels and the expected blocks. The last block takes the remainder: 1000 frames
    // become 512 and 488. Zero frames give no call at all.
    const Case cases[] = {
        {2048, 2, {512, 512, 512, 512}},
        {1000, 2, {512, 488}},
        {512, 1, {512}},
        {3, 6, {3}},
        {0, 2, {}},
        {100, 0, {}},  // a block without channels is skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.channels << " channels");
        // At least one channel is counted, so the case without channels still passes a valid
        // pointer to 100 samples.
        std::vector<int16_t> samples(c.frames * std::max(c.channels, 1));
        // A ramp from -32768 upwards: neighbouring samples differ, so a lost, repeated or swapped
        // one would show.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(i % 65536 - 32768);
        Seen seen;
        std::vector<float> scratch;
        AudioStream::deliverInBlocks(samples.data(), c.frames, c.channels, scratch, seen.target());
        EXPECT_EQ(seen.blocks, c.blocks);
        if (c.channels == 0)
            continue;
        // Stops here if the counts differ, since the loop below indexes both vectors.
        ASSERT_EQ(seen.samples.size(), samples.size());
        // 16-bit samples are divided by 32768, so the lowest, -32768, becomes exactly -1.0.
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(seen.samples[i], samples[i] / 32768.0f) << i;
    }
}

TEST(AudioDeviceLayer, RenderingFillsBlocksAndClipsAtFullScale) {
    // Two values inside the range, two beyond it and two exactly at full scale.
    const float values[] = {0.5f, -0.5f, 1.5f, -1.5f, 1.0f, -1.0f};
    std::vector<size_t> calls;
    const AudioIOProc fill = [&](const AudioBufferList& in, AudioBufferList& out) {
        // While rendering, the target gets no input buffers and just fills the output.
        EXPECT_EQ(in.numberBuffers, 0u);
        const AudioBuffer& b = out.buffers[0];
        const size_t n = b.dataByteSize / sizeof(float);
        calls.push_back(n / b.channels);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(b.data[i], 0.0f);  // silent until filled
            b.data[i] = values[i % 6];
        }
        return 0;
    };
    // 600 stereo frames are 1200 samples, asked for in blocks of 512 and 88 frames.
    std::vector<int16_t> out(600 * 2);
    std::vector<float> scratch;
    AudioStream::renderInBlocks(out.data(), 600, 2, scratch, fill);
    EXPECT_EQ(calls, (std::vector<size_t>{512, 88}));
    // Full scale is symmetric: 1.5 and 1.0 both give 32767, and -1.5 and -1.0 both give -32767.
    // Half scale gives 16384.
    const int16_t expected[] = {16384, -16384, 32767, -32767, 32767, -32767};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

// The device's I/O thread delivers; every window's stream gets every frame, in blocks.
TEST(AudioDeviceLayer, EachWindowsStreamGetsEveryFrameOnTheIOThreadUntilItStops) {
    testsupport::ScopedTimeScale fast(0.01);
    ScriptedDevice mic = Input("mic", "Microphone");
    mic.framesPerDelivery = 2048;
    // The device delivers 8192 frames and then no more, so the wait below can look for an exact
    // count.
    mic.totalFrames = 2048 * 4;
    // The left channel counts from 0 to 999 over and over and the right one is its negative, so
    // swapped channels or a skipped frame would show.
    mic.sample = [](uint64_t frame, int channel) {
        return static_cast<int16_t>(channel == 0 ? frame % 1000 : -(int)(frame % 1000));
    };
    auto backend = std::make_shared<ScriptedAudioBackend>(std::vector<ScriptedDevice>{mic}, "mic");
    testsupport::ScopedAudioBackend installed(backend);
    const AudioDevice device = *AudioDevices::defaultInputDevice();

    // Declared before the streams, so both recorders outlive them.
    Seen first;
    Seen second;
    AudioStream a(device, AudioDirection::Input);
    AudioStream b(device, AudioDirection::Input);
    a.setIOTarget(first.target());
    b.setIOTarget(second.target());
    ASSERT_TRUE(a.startIO());
    ASSERT_TRUE(b.startIO());
    EXPECT_TRUE(a.isRunning());
    ASSERT_TRUE(
        testsupport::pumpUntil([&] { return first.frames() == 8192 && second.frames() == 8192; }));
    // Both streams stop before the recorded vectors are read, because the reads below don't take
    // the lock.
    a.stopIO();
    b.stopIO();
    EXPECT_EQ(backend->streamsRunning(), 0);
    // 8192 frames in blocks of 512 make 16 blocks; each delivery of 2048 gives four of them.
    EXPECT_EQ(first.blocks, std::vector<size_t>(16, 512));
    EXPECT_EQ(first.samples, second.samples);
    for (size_t f = 0; f < 8192; ++f) {
        ASSERT_EQ(first.samples[2 * f], static_cast<float>(f % 1000) / 32768.0f) << f;
        ASSERT_EQ(first.samples[2 * f + 1], -static_cast<float>(f % 1000) / 32768.0f) << f;
    }
}

TEST(AudioDeviceLayer, AfterStopNoBlockComesAndAFailedStartRunsNothing) {
    testsupport::ScopedTimeScale fast(0.01);
    auto backend = std::make_shared<ScriptedAudioBackend>(
        std::vector<ScriptedDevice>{Input("mic", "Microphone"), Output("spk", "Speakers")});
    testsupport::ScopedAudioBackend installed(backend);
    Seen seen;
    AudioStream input(*Named(QStringLiteral("Microphone")), AudioDirection::Input);
    EXPECT_FALSE(input.startIO());  // no target yet
    input.setIOTarget(seen.target());
    // Makes one start fail; the same stream must be able to start normally afterwards.
    backend->failNextStart();
    EXPECT_FALSE(input.startIO());
    EXPECT_FALSE(input.error().isEmpty());
    EXPECT_FALSE(input.isRunning());
    EXPECT_EQ(backend->streamsRunning(), 0);

    ASSERT_TRUE(input.startIO());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return seen.frames() >= 4 * 512; }));
    input.stopIO();
    const size_t stopped = seen.frames();
    // The condition never holds, so this simply runs the event loop until its time limit, giving a
    // late block the chance to arrive.
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(seen.frames(), stopped);

    // An output device renders what its target writes.
    std::atomic<int> calls{0};
    AudioStream output(*Named(QStringLiteral("Speakers")), AudioDirection::Output);
    output.setIOTarget([&](const AudioBufferList&, AudioBufferList& out) {
        ++calls;
        // The buffer size is in bytes and a float takes 4, which gives the number of samples to
        // fill.
        std::fill_n(out.buffers[0].data, out.buffers[0].dataByteSize / 4, 0.25f);
        return 0;
    });
    ASSERT_TRUE(output.startIO());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return backend->framesRendered("spk") >= 1024; }));
    output.stopIO();
    // At most 512 frames are asked for per call, so 1024 rendered frames take at least two calls.
    EXPECT_GE(calls.load(), 2);
    // A quarter of full scale comes out as 8192 in 16 bits.
    EXPECT_EQ(backend->rendered("spk").front(), static_cast<int16_t>(8192));
}

}  // namespace
}  // namespace audiodevicelayertest
