#include <gtest/gtest.h>

#include <QIODevice>

#include <cstdlib>
#include <deque>
#include <optional>

#include "Platform/Kit/Multimedia/AudioDevices.h"
#include "Platform/Kit/Multimedia/PreviewPlayer.h"
#include "Platform/Kit/Multimedia/PreviewPreparation.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

// The sound server's client library keeps a context it failed to connect until the process
// ends; only that is ignored.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n";
}

namespace {

using testsupport::Q;
using namespace platform::kit;

// A byte pipe standing in for a sound input: what is pushed can be read once.
class Pipe : public QIODevice {
  public:
    Pipe() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return data_.size() + QIODevice::bytesAvailable(); }
    void push(const QByteArray& bytes) {
        data_ += bytes;
        emit readyRead();
    }

  protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min<qint64>(max, data_.size());
        std::copy_n(data_.constData(), n, out);
        data_.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray data_;
};

QByteArray Frames(std::initializer_list<qint16> samples) {
    QByteArray pcm;
    for (qint16 sample : samples) {
        pcm.append(static_cast<char>(sample & 0xFF));
        pcm.append(static_cast<char>((sample >> 8) & 0xFF));
    }
    return pcm;
}

TEST(AudioDevices, WithoutSoundInputsTheListIsEmptyAndRecordingSaysWhy) {
    const std::vector<AudioInput> inputs = AudioDevices::inputs();
    int defaults = 0;
    for (const AudioInput& input : inputs)
        defaults += input.isDefault ? 1 : 0;
    EXPECT_LE(defaults, 1);
    EXPECT_EQ(AudioDevices::defaultInput().has_value(), defaults == 1);

    AudioRecorder recorder;
    EXPECT_FALSE(recorder.start("no-such-input", [](const QByteArray&) {}));
    EXPECT_TRUE(recorder.error().contains(QStringLiteral("no-such-input")));
    EXPECT_FALSE(recorder.isRecording());
    if (!inputs.empty())
        GTEST_SKIP() << "this machine has sound inputs";
    EXPECT_FALSE(recorder.start({}, [](const QByteArray&) {}));
    EXPECT_EQ(recorder.error(), QStringLiteral("No sound input is available."));
    EXPECT_FALSE(recorder.isRecording());
}

TEST(AudioDevices, PeakLevelsOfSixteenBitSamples) {
    struct Case {
        QByteArray pcm;
        double level;
    };
    const Case cases[] = {
        {{}, 0.0},
        {Frames({0, 0, 0, 0}), 0.0},
        {Frames({0, 16384, -100, 0}), 16384 / 32767.0},
        {Frames({-32768, 0}), 1.0},
        {Frames({32767, 1}), 1.0},
        {Frames({100}) + QByteArray(1, '\x7f'), 100 / 32767.0},  // a stray byte is no sample
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcm.toHex().toStdString());
        EXPECT_DOUBLE_EQ(AudioRecorder::peakLevel(c.pcm), c.level);
    }
}

TEST(AudioDevices, TheRecorderDeliversWholeStereoFramesWithTheirLevel) {
    Pipe input;
    AudioRecorder recorder;
    std::vector<QByteArray> blocks;
    ASSERT_TRUE(
        recorder.startReadingFrom(&input, [&](const QByteArray& pcm) { blocks.push_back(pcm); }));
    EXPECT_TRUE(recorder.isRecording());
    const QByteArray first = Frames({1000, -2000, 3000, 0});  // two frames
    input.push(first + QByteArray("\x10\x00", 2));            // and half of the third
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], first);
    EXPECT_DOUBLE_EQ(recorder.level(), 3000 / 32767.0);
    input.push(QByteArray("\x20\x00\x30\x00", 4) + QByteArray(1, '\x01'));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1], Frames({16, 32}));  // the third frame, completed; a byte stays
    EXPECT_DOUBLE_EQ(recorder.level(), 32 / 32767.0);
    recorder.stop();
    EXPECT_FALSE(recorder.isRecording());
    input.push(Frames({5, 5}));
    EXPECT_EQ(blocks.size(), 2u);  // nothing after stop
    EXPECT_FALSE(recorder.startReadingFrom(nullptr, {}));
}

class PreviewPlayerTest : public ::testing::Test {
  protected:
    // A 0.3 s stereo tone.
    QString Tone() {
        const QString tone = Q(dir.Path() / "tone.wav");
        EXPECT_EQ(std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + tone.toStdString() +
                               "' synth 0.3 sine 440")
                                  .c_str()),
                  0);
        return tone;
    }

    // Plays `file` from `player` to its end, with half the volume.
    static void PlayToTheEnd(PreviewPlayer& player, const QString& file) {
        bool ended = false;
        std::optional<QString> failed;
        player.setOnEnd([&] { ended = true; });
        player.setOnError([&](const QString& message) { failed = message; });
        ASSERT_TRUE(player.setFile(file));
        player.setVolume(0.5);
        player.play();
        EXPECT_TRUE(player.isPlaying());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return ended || failed; }, 30000));
        EXPECT_FALSE(failed.has_value()) << failed.value_or(QString()).toStdString();
        EXPECT_TRUE(ended);
        EXPECT_GT(player.duration(), 0);
    }

    testsupport::TempDir dir;
};

TEST_F(PreviewPlayerTest, OnlyReadableLocalFilesAreTaken) {
    PreviewPlayer player;
    std::filesystem::create_directories(dir.Path() / "folder");
    for (const QString& path : {Q(dir.Path() / "missing.wav"), Q(dir.Path() / "folder"),
                                QStringLiteral("http://127.0.0.1/preview.mp3"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(player.setFile(path));
        EXPECT_FALSE(player.error().isEmpty());
        EXPECT_TRUE(player.file().isEmpty());
        player.play();  // nothing to play: nothing happens
        EXPECT_FALSE(player.isPlaying());
    }
    player.setVolume(2.0);
    EXPECT_EQ(player.volume(), 1.0);
    player.setVolume(-1.0);
    EXPECT_EQ(player.volume(), 0.0);
}

TEST_F(PreviewPlayerTest, ALocalSoundPlaysToItsEndWithoutASoundDevice) {
    const QString tone = Tone();
    PreviewPlayer player;
    // A new run: the media system starts on a worker, and the player takes its file and the
    // play meanwhile.
    EXPECT_FALSE(platform::kit::previewsPrepared());
    PlayToTheEnd(player, tone);
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.position(), 0);
}

TEST_F(PreviewPlayerTest, APlayerGoneWhileTheMediaSystemStartsIsLeftAlone) {
    const QString tone = Tone();
    {
        PreviewPlayer gone;
        ASSERT_TRUE(gone.setFile(tone));
        gone.play();
    }
    EXPECT_FALSE(platform::kit::previewsPrepared());
    ASSERT_TRUE(testsupport::pumpUntil(platform::kit::previewsPrepared, 30000));
    PreviewPlayer player;  // starts at once now
    PlayToTheEnd(player, tone);
}

TEST_F(PreviewPlayerTest, AFileThatIsNoMediaReportsAClearError) {
    const QString junk = Q(dir.WriteFile("notes.wav", "this is not a sound file at all"));
    PreviewPlayer player;
    std::optional<QString> failed;
    bool ended = false;
    player.setOnError([&](const QString& message) { failed = message; });
    player.setOnEnd([&] { ended = true; });
    ASSERT_TRUE(player.setFile(junk));
    player.play();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return failed.has_value() || ended; }, 30000));
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->contains(QStringLiteral("notes.wav")));
    EXPECT_EQ(player.error(), *failed);
}

}  // namespace
