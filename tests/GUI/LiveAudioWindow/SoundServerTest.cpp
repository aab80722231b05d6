// The record path over a real sound server: a private pulseaudio in the test's runtime
// folder, its FIFO sources fed known samples. Skipped where no such server can start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "GUI/LiveAudioWindow/LiveRecorder.h"
#include "Platform/Kit/Multimedia/AudioDevices.h"
#include "Platform/Kit/Multimedia/AudioStream.h"
#include "tests/GUI/LiveAudioWindow/AiffSamples.h"
#include "tests/support/Kit/KitTesting.h"

namespace soundservertest {
namespace {

namespace fs = std::filesystem;
using namespace platform::kit;
using testsupport::Q;

// Waits on the private server and its tools: only a hang reaches it.
constexpr int kProcessLimitMs = 60000;
// The largest value marks "not found", because 0 is a real answer: the sound may start in the very
// first frame.
constexpr uint64_t kNoSound = UINT64_MAX;

// The first frame of `list` above silence (every fed one is); kNoSound when none is.
uint64_t FirstLoudFrame(const AudioBufferList& list) {
    // Zero channels must end here too, since the frame index below is divided by the channel
    // count.
    if (list.numberBuffers == 0 || list.buffers[0].data == nullptr ||
        list.buffers[0].channels == 0)
        return kNoSound;
    const float* samples = list.buffers[0].data;
    // The byte size covers the samples of each channel interleaved, so this end is counted in
    // samples, not in frames.
    const float* end = samples + list.buffers[0].dataByteSize / sizeof(float);
    // The quietest fed sample is 1000 of 32768, about 0.03 of full scale, so a limit of 0.01 finds
    // the first fed frame and still passes over faint noise.
    const float* loud = std::find_if(samples, end, [](float s) { return std::abs(s) > 0.01f; });
    // Division rounds down to the frame that holds the sample: in stereo, sample 7 belongs to
    // frame 3.
    return loud == end ? kNoSound : static_cast<uint64_t>(loud - samples) / list.buffers[0].channels;
}

// What a FIFO source is fed: frame f of channel c.
int16_t Fed(uint64_t frame, int channel) {
    // Channel 0 stays within 1000 to 20999 and the other within -1000 to -20999, so no fed sample
    // is silent, none overflows 16 bits, and the sign tells swapped channels. Frames 0 and 1 give
    // 1000 and 1037 on the left, -1000 and -1053 on the right. Neighbours differ by far more than
    // the tolerance of 1 used in the checks, so a lost or doubled frame shows.
    return static_cast<int16_t>(channel == 0 ? 1000 + (frame * 37) % 20000
                                             : -1000 - static_cast<int>((frame * 53) % 20000));
}

class SoundServerTest : public ::testing::Test {
  protected:
    // A skip in here keeps the test body from running, but gtest still calls TearDown, which
    // therefore has to cope with a server that never started.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
            GTEST_SKIP() << "no pulseaudio";
        const fs::path script = dir_.WriteFile("default.pa",
                                               "load-module module-native-protocol-unix\n"
                                               "load-module module-null-sink sink_name=quiet\n");
        server_.setProgram(QStringLiteral("pulseaudio"));
        // -n leaves out the system's own startup script, so the modules loaded at startup are
        // those of the script above. Without daemonizing, the server stays the direct child of
        // server_, which lets TearDown wait for it and kill it. The idle time of -1 keeps it alive
        // while no client is connected.
        server_.setArguments(
            {QStringLiteral("-n"), QStringLiteral("-F"), Q(script),
             QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=false"), QStringLiteral("--disable-shm=yes")});
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start();
        if (!server_.waitForStarted(kProcessLimitMs))
            GTEST_SKIP() << "pulseaudio did not start";
        // A started process does not mean an open socket yet, so pactl is asked again and again
        // until one call succeeds.
        if (!testsupport::pumpUntil([&] { return Pactl({QStringLiteral("info")}).has_value(); },
                                    kProcessLimitMs))
            GTEST_SKIP() << "the private pulseaudio does not answer";
        AudioDevices::setBackend(nullptr);  // the sound server's, made at the next use
    }
    void TearDown() override {
        // The device layer lets go of its backend before the server it talks to is told to exit.
        AudioDevices::setBackend(nullptr);
        if (server_.state() == QProcess::NotRunning)
            return;
        // The answer is ignored: what counts is whether the process ends, and the kill below
        // covers a server that does not.
        Pactl({QStringLiteral("exit")});
        if (!server_.waitForFinished(kProcessLimitMs)) {
            server_.kill();
            server_.waitForFinished(kProcessLimitMs);
        }
    }

    // Gives the trimmed output, or nothing when pactl cannot start, hangs, crashes or exits with
    // an error. The trimming matters for load-module, whose printed index is later handed back to
    // unload-module as an argument.
    static std::optional<QString> Pactl(const QStringList& arguments) {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), arguments);
        if (!pactl.waitForFinished(kProcessLimitMs) || pactl.exitStatus() != QProcess::NormalExit ||
            pactl.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    }

    // A FIFO source of `rate` and `channels`; its FIFO path in `fifo`; the module index.
    QString LoadSource(const char* name, int rate, int channels, fs::path* fifo) {
        *fifo = dir_.Path() / name;
        const std::optional<QString> index = Pactl(
            {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
             QStringLiteral("source_name=%1").arg(QString::fromLatin1(name)),
             QStringLiteral("file=%1").arg(Q(*fifo)), QStringLiteral("format=s16le"),
             QStringLiteral("rate=%1").arg(rate), QStringLiteral("channels=%1").arg(channels)});
        // A failed load is noted but does not stop the test here; the empty index is returned, and
        // the caller's check on Listed ends the test.
        EXPECT_TRUE(index.has_value()) << name;
        return index.value_or(QString());
    }

    // The device layer's device for the FIFO at `fifo`, once it is listed.
    std::optional<AudioDevice> Listed(const fs::path& fifo) {
        std::optional<AudioDevice> found;
        // The device list may lag behind the load, so it is read afresh on each turn. The FIFO's
        // path in the device name picks out this source, and the demand for input channels leaves
        // out outputs.
        testsupport::pumpUntil([&] {
            for (const AudioDevice& d : AudioDevices::devices()) {
                if (d.inputChannels > 0 && d.name.contains(Q(fifo)))
                    found = d;
            }
            return found.has_value();
        });
        return found;
    }

    // Records `device` into a file while `frames` frames of `rate` and `channels` are fed
    // to its FIFO, until `expectFrames` frames of the sound are recorded; answers the file.
    fs::path Record(const AudioDevice& device, const fs::path& fifo, uint64_t frames, int channels,
                    uint64_t expectFrames) {
        liveaudio::LiveRecorder recorder({});
        liveaudio::RecordingFile file;
        const fs::path path = dir_.Path() / (device.uniqueId.toStdString() + ".aiff");
        EXPECT_TRUE(file.open(Q(path)));
        recorder.begin(&file, 60);
        // Where in the recording the fed sound starts.
        std::atomic<uint64_t> soundFrom{kNoSound};
        // The recorder is begun and the file open before the stream exists, so the first block
        // already has a place to go.
        AudioStream stream(device, AudioDirection::Input);
        stream.setIOTarget([&](const AudioBufferList& in, AudioBufferList& out) {
            // Read before recordIO adds this block, the count is the recording's frame at which
            // the block begins. With 1024 frames recorded and the first loud one at 100 in the
            // block, the sound starts at 1124.
            const uint64_t before = recorder.recordedFrames();
            const int rc = recorder.recordIO(in, out);
            // Only the first loud block may set the start. If later ones moved it on, the wait
            // below would chase a target that keeps moving away.
            if (soundFrom.load() == kNoSound) {
                if (const uint64_t loud = FirstLoudFrame(in); loud != kNoSound)
                    soundFrom = before + loud;
            }
            return rc;
        });
        EXPECT_TRUE(stream.startIO()) << stream.error().toStdString();
        // Opening a FIFO can block until the other end is there, and writing blocks while it is
        // full. Feeding from a thread of its own leaves this one free to pump events.
        std::thread feeder([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            std::vector<int16_t> samples;
            for (uint64_t f = 0; f < frames; ++f) {
                for (int c = 0; c < channels; ++c)
                    samples.push_back(Fed(f, c));
            }
            const char* bytes = reinterpret_cast<const char*>(samples.data());
            size_t left = samples.size() * 2;
            while (left > 0) {
                // A write may take only part of the bytes, so pointer and remainder move by what
                // was taken. An error ends the feeding early, and the missing sound then shows in
                // the wait below.
                const ssize_t n = ::write(fd, bytes, left);
                if (n <= 0)
                    break;
                bytes += n;
                left -= static_cast<size_t>(n);
            }
            ::close(fd);
        });
        EXPECT_TRUE(testsupport::pumpUntil([&] {
            const uint64_t from = soundFrom.load();
            return from != kNoSound && recorder.recordedFrames() >= from + expectFrames;
        })) << "the fed sound was not recorded";
        // The feeder uses this method's arguments by reference and must be joined before they go.
        // The stream is stopped next, so that no block reaches the recorder once it has ended, and
        // the file is finished last.
        feeder.join();
        stream.stopIO();
        recorder.end();
        EXPECT_GT(file.finish(), 54u);
        return path;
    }

    // Where the fed frames start in `samples` (stereo), -1 when nowhere.
    static long FirstFed(const std::vector<int16_t>& samples, int channel) {
        // Two neighbouring frames must match, as one alone could do so by chance. The loop stops a
        // frame early so that the second exists, and an empty recording gives -1.
        for (size_t f = 0; f + 1 < samples.size() / 2; ++f) {
            if (std::abs(samples[2 * f + channel] - Fed(0, channel)) <= 1 &&
                std::abs(samples[2 * f + 2 + channel] - Fed(1, channel)) <= 1)
                return static_cast<long>(f);
        }
        return -1;
    }

    // Members are destroyed in reverse order, so the folder with the script and the FIFOs outlives
    // the server process.
    testsupport::TempDir dir_;
    QProcess server_;
};

TEST_F(SoundServerTest, AFifoSourceIsListedAndRecordedWithinOneStep) {
    fs::path fifo;
    LoadSource("studio", 44100, 2, &fifo);
    const std::optional<AudioDevice> device = Listed(fifo);
    ASSERT_TRUE(device.has_value());
    EXPECT_NE(device->id, 0u);
    EXPECT_EQ(device->inputChannels, 2);
    const fs::path file = Record(*device, fifo, 44100, 2, 44100);
    const std::vector<int16_t> samples = liveaudiotest::AiffSamples(file);
    const long start = FirstFed(samples, 0);
    ASSERT_GE(start, 0);
    // The whole fed second must lie behind the start before the loop indexes it.
    ASSERT_GE(samples.size() / 2, static_cast<size_t>(start) + 44100);
    for (uint64_t f = 0; f < 44100; ++f) {
        for (int c = 0; c < 2; ++c) {
            ASSERT_LE(std::abs(samples[2 * (start + f) + c] - Fed(f, c)), 1) << f << "/" << c;
        }
    }
}

TEST_F(SoundServerTest, AMonoSourceGivesEqualLeftAndRight) {
    fs::path fifo;
    LoadSource("mono", 44100, 1, &fifo);
    const std::optional<AudioDevice> device = Listed(fifo);
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(device->inputChannels, 1);
    const std::vector<int16_t> samples =
        liveaudiotest::AiffSamples(Record(*device, fifo, 22050, 1, 22050));
    const long start = FirstFed(samples, 0);
    ASSERT_GE(start, 0);
    // The recording is stereo even for a mono source: the left sample is checked against the feed,
    // the right one against the left.
    for (uint64_t f = 0; f < 22050; ++f) {
        ASSERT_EQ(samples[2 * (start + f)], samples[2 * (start + f) + 1]) << f;
        ASSERT_LE(std::abs(samples[2 * (start + f)] - Fed(f, 0)), 1) << f;
    }
}

TEST_F(SoundServerTest, A48kHzSourceIsRecordedAt44100HzOfTheSameLength) {
    fs::path fifo;
    LoadSource("fast", 48000, 2, &fifo);
    const std::optional<AudioDevice> device = Listed(fifo);
    ASSERT_TRUE(device.has_value());
    // Two seconds at 48 kHz.
    const fs::path file = Record(*device, fifo, 96000, 2, 88200 * 99 / 100);
    // The rate in the header could be right while the samples were left unconverted; the length
    // measured below would then be near 96000 frames instead of 88200.
    const std::string info = liveaudiotest::SoxInfo(file);
    EXPECT_NE(info.find("Sample Rate    : 44100"), std::string::npos) << info;
    const std::vector<int16_t> samples = liveaudiotest::AiffSamples(file);
    // The fed part: from the first sound to the last, silence around it left out.
    size_t first = 0;
    size_t last = 0;
    // Both marks are one-based, so that 0 can mean "no sound yet". Sound in frames 10 to 19 gives
    // first 11 and last 20, a length of 10.
    for (size_t f = 0; f < samples.size() / 2; ++f) {
        if (std::abs(samples[2 * f]) > 2) {
            first = first == 0 ? f + 1 : first;
            last = f + 1;
        }
    }
    ASSERT_GT(last, first);
    // The margin is one percent, 87318 to 89082 frames, which leaves room for the edges of the
    // rate conversion.
    EXPECT_NEAR(static_cast<double>(last - first + 1), 88200.0, 882.0);
}

TEST_F(SoundServerTest, MonitoringPlaysThroughTheDefaultOutput) {
    const std::optional<AudioDevice> output = AudioDevices::defaultOutputDevice();
    ASSERT_TRUE(output.has_value());  // the server's null sink
    EXPECT_GT(output->outputChannels, 0);
    std::atomic<int> blocks{0};
    AudioStream speaker(*output, AudioDirection::Output);
    speaker.setIOTarget([&](const AudioBufferList&, AudioBufferList& out) {
        // Bytes divided by channels and by the 4 bytes of a float give frames: a stereo block of
        // 4096 bytes is 512 frames, the most allowed.
        EXPECT_LE(out.buffers[0].dataByteSize / out.buffers[0].channels / 4, 512u);
        ++blocks;
        return 0;
    });
    ASSERT_TRUE(speaker.startIO()) << speaker.error().toStdString();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return blocks > 4; }));
    speaker.stopIO();
    // The count is taken after stopIO returns. The condition below is never true, so the pump runs
    // its full 100 ms and a late block would raise the count.
    const int stopped = blocks;
    testsupport::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(blocks.load(), stopped);
}

TEST_F(SoundServerTest, UnloadingASourceFiresTheListChange) {
    fs::path fifo;
    const QString module = LoadSource("leaving", 44100, 2, &fifo);
    const std::optional<AudioDevice> device = Listed(fifo);
    ASSERT_TRUE(device.has_value());
    // Listening starts before the unload, so the post cannot slip by unseen.
    testsupport::NotificationRecorder changes({AudioDevices::kListChangedNotification});
    ASSERT_TRUE(Pactl({QStringLiteral("unload-module"), module}).has_value());
    // The posts received so far are searched on each turn, since the one naming this device need
    // not be the first.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        for (const Notification& n : changes.received()) {
            if (n.userInfo.value(AudioDevices::kGoneIdsKey)
                    .toList()
                    .contains(QVariant::fromValue(device->id)))
                return true;
        }
        return false;
    }));
    EXPECT_FALSE(AudioDevices::deviceWithId(device->id).has_value());
}

}  // namespace
}  // namespace soundservertest
