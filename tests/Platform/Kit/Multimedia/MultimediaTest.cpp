/*
 * Checks the listing of sound inputs, the recorder and the preview player, mostly without needing
 * sound hardware. The recorder is fed from an in-memory pipe whose push() delivers at once, so its
 * results can be read on the next line. The player tests make a short tone or a junk file in a
 * temporary folder, start playback and turn the event loop until an end or error callback arrives.
 * Two of them expect previewsPrepared() to be false after a player exists, so they rely on nothing
 * earlier in the process having finished that preparation. The last part looks into GStreamer
 * itself to see which sinks a new automatic sink would try.
 */
#include <gtest/gtest.h>

#include <QIODevice>

#include <dlfcn.h>

#include <cstdint>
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
    // LeakSanitizer looks this function up by its C name and reads one suppression per line; a
    // leak is dropped when a frame of its allocation stack matches the text after "leak:".
    return "leak:libpulse.so\n";
}

namespace {

using testsupport::Q;
using namespace platform::kit;

// A byte pipe standing in for a sound input: what is pushed can be read once.
class Pipe : public QIODevice {
  public:
    // Opened here because QIODevice refuses to read from a closed device.
    Pipe() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // The base class counts bytes it has already buffered out of readData(); without them a reader
    // would be told too little.
    qint64 bytesAvailable() const override { return data_.size() + QIODevice::bytesAvailable(); }
    // The signal goes out inside the call, after the bytes are in place. The tests rely on this:
    // they check the delivered blocks right after a push, without turning the event loop.
    void push(const QByteArray& bytes) {
        data_ += bytes;
        emit readyRead();
    }

  protected:
    // Hands out at most `max` bytes from the front and drops them. An empty pipe gives 0, which
    // for a sequential device means nothing for now, whereas -1 would mean an error or the end.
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

// Packs samples low byte first whatever the host's byte order: 16 becomes 10 00 and -2000 (0xF830)
// becomes 30 F8. For stereo, two samples in a row form one frame.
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
    // Holds on any machine: at most one input is flagged as default, and defaultInput() has a
    // value exactly when one is.
    EXPECT_LE(defaults, 1);
    EXPECT_EQ(AudioDevices::defaultInput().has_value(), defaults == 1);

    AudioRecorder recorder;
    // An unknown id must fail with or without sound inputs, so this comes before the skip; the
    // error has to name the id.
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
    // The level is the largest magnitude over 32767, kept within 1.0: -32768 alone would give
    // slightly more than 1. In the last row the odd byte 7f must be ignored, so 100 stays the
    // peak.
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
    // Declared before the recorder so that it is destroyed after it.
    Pipe input;
    AudioRecorder recorder;
    std::vector<QByteArray> blocks;
    ASSERT_TRUE(
        recorder.startReadingFrom(&input, [&](const QByteArray& pcm) { blocks.push_back(pcm); }));
    EXPECT_TRUE(recorder.isRecording());
    const QByteArray first = Frames({1000, -2000, 3000, 0});  // two frames
    // Ten bytes arrive, but a stereo frame takes four, so eight are delivered and 10 00 waits for
    // its other half.
    input.push(first + QByteArray("\x10\x00", 2));            // and half of the third
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], first);
    // The peak is taken over both channels of the delivered block: 3000 beats the magnitude 2000
    // of the negative sample.
    EXPECT_DOUBLE_EQ(recorder.level(), 3000 / 32767.0);
    // With the two bytes waiting there are now seven: 10 00 20 00 make the frame (16, 32), and 30
    // 00 01 are too few for another.
    input.push(QByteArray("\x20\x00\x30\x00", 4) + QByteArray(1, '\x01'));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1], Frames({16, 32}));  // the third frame, completed; a byte stays
    EXPECT_DOUBLE_EQ(recorder.level(), 32 / 32767.0);
    recorder.stop();
    EXPECT_FALSE(recorder.isRecording());
    // The pipe still signals new data, so this shows that the recorder no longer reacts to it.
    input.push(Frames({5, 5}));
    EXPECT_EQ(blocks.size(), 2u);  // nothing after stop
    EXPECT_FALSE(recorder.startReadingFrom(nullptr, {}));
}

class PreviewPlayerTest : public ::testing::Test {
  protected:
    // A 0.3 s stereo tone.
    QString Tone() {
        const QString tone = Q(dir.Path() / "tone.wav");
        // Needs the sox program. A failure is recorded by EXPECT and the path is returned all the
        // same, so the test using it goes on.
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
        // Both callbacks are set before the file and the play, so that an early failure is not
        // missed.
        player.setOnEnd([&] { ended = true; });
        player.setOnError([&](const QString& message) { failed = message; });
        ASSERT_TRUE(player.setFile(file));
        player.setVolume(0.5);
        player.play();
        // Must hold as soon as play() returns, even while the media system is still starting.
        EXPECT_TRUE(player.isPlaying());
        // Waits for either outcome, so that a playback error ends the wait at once and is reported
        // with its message below.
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
    // A missing file, a folder, a web address and an empty path are each refused, and the player
    // keeps no file from them.
    for (const QString& path : {Q(dir.Path() / "missing.wav"), Q(dir.Path() / "folder"),
                                QStringLiteral("http://127.0.0.1/preview.mp3"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(player.setFile(path));
        EXPECT_FALSE(player.error().isEmpty());
        EXPECT_TRUE(player.file().isEmpty());
        player.play();  // nothing to play: nothing happens
        EXPECT_FALSE(player.isPlaying());
    }
    // Volumes are brought into the range 0 to 1: 2.0 becomes 1.0 and -1.0 becomes 0.0.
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
    // Made before any player exists, so the time sox takes does not fall between the player's
    // start and the check that previews are not yet prepared.
    const QString tone = Tone();
    {
        PreviewPlayer gone;
        ASSERT_TRUE(gone.setFile(tone));
        gone.play();
    }
    // Shows that the player went before the preparation was done; pumping on then lets that
    // preparation finish without it.
    EXPECT_FALSE(platform::kit::previewsPrepared());
    ASSERT_TRUE(testsupport::pumpUntil(platform::kit::previewsPrepared, 30000));
    PreviewPlayer player;  // starts at once now
    PlayToTheEnd(player, tone);
}

// The audio sinks an automatic sink may try, by GStreamer's own calls: the one a new
// automatic sink takes when readied, and the rank of each it would try.
struct AutomaticSinkChoice {
    // The factory of the sink taken, not the sink itself, so it can be compared with the
    // candidates' factories.
    const void* taken = nullptr;
    unsigned takenRank = 0;
    std::vector<std::pair<const void*, unsigned>> candidates;
};

AutomaticSinkChoice ChoiceOfANewAutomaticSink() {
    // Has the field order of GLib's GList, since the lists returned by GStreamer are walked
    // through it.
    struct List {
        void* data;
        List* next;
        List* prev;
    };
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the ranks read
    // are those the player's own GStreamer uses.
    void* gst = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(gst, nullptr);
    if (gst == nullptr)
        return {};
    auto call = [gst](const char* name) { return dlsym(gst, name); };
    // The signatures here are written out by hand, without GStreamer's headers, and must match its
    // C functions.
    const auto make = reinterpret_cast<void* (*)(const char*, const char*)>(
        call("gst_element_factory_make"));
    const auto setState = reinterpret_cast<int (*)(void*, int)>(call("gst_element_set_state"));
    const auto child =
        reinterpret_cast<void* (*)(void*, unsigned)>(call("gst_child_proxy_get_child_by_index"));
    const auto factoryOf = reinterpret_cast<void* (*)(void*)>(call("gst_element_get_factory"));
    const auto rankOf = reinterpret_cast<unsigned (*)(void*)>(call("gst_plugin_feature_get_rank"));
    const auto list = reinterpret_cast<List* (*)(std::uint64_t, unsigned)>(
        call("gst_element_factory_list_get_elements"));
    const auto freeList = reinterpret_cast<void (*)(List*)>(call("gst_plugin_feature_list_free"));
    const auto refSink = reinterpret_cast<void* (*)(void*)>(call("gst_object_ref_sink"));
    const auto unref = reinterpret_cast<void (*)(void*)>(call("gst_object_unref"));

    AutomaticSinkChoice choice;
    // A new element has a floating reference; sinking it makes it ours, to be dropped by the unref
    // at the end.
    void* automatic = refSink(make("autoaudiosink", nullptr));
    setState(automatic, 2);  // ready
    // The automatic sink has a child to ask for only after it was readied. The child comes with a
    // reference, dropped below.
    void* taken = child(automatic, 0);
    EXPECT_NE(taken, nullptr);
    choice.taken = taken != nullptr ? factoryOf(taken) : nullptr;
    choice.takenRank = choice.taken != nullptr ? rankOf(const_cast<void*>(choice.taken)) : 0;
    // The constants are 64 bits wide because bit 50 does not fit in an int.
    List* sinks = list((1ULL << 2) | (1ULL << 50), 64);  // audio sinks, marginal and up
    for (List* sink = sinks; sink != nullptr; sink = sink->next)
        choice.candidates.emplace_back(sink->data, rankOf(sink->data));
    freeList(sinks);
    if (taken != nullptr)
        unref(taken);
    // GStreamer requires an element to be back in the null state before its last reference goes.
    setState(automatic, 1);  // null
    unref(automatic);
    return choice;
}

TEST_F(PreviewPlayerTest, OncePreparedAPlayersSinkTriesNoSoundSystemThatFailedBefore) {
    // A player's audio sink is readied on the main thread: the sound systems that did not
    // answer the preparation's sink (none answers on a machine without sound) are not tried
    // again, so the one that answered, or the sink that plays nowhere, comes at once.
    preparePreviews();
    ASSERT_TRUE(testsupport::pumpUntil(platform::kit::previewsPrepared, 30000));
    const AutomaticSinkChoice choice = ChoiceOfANewAutomaticSink();
    // Each other candidate must rank strictly lower: with an equal rank, rank alone would not put
    // the taken sink first.
    for (const auto& [factory, rank] : choice.candidates) {
        if (factory != choice.taken)
            EXPECT_LT(rank, choice.takenRank) << "a sound system that failed is tried first";
    }
}

TEST_F(PreviewPlayerTest, AFileThatIsNoMediaReportsAClearError) {
    const QString junk = Q(dir.WriteFile("notes.wav", "this is not a sound file at all"));
    PreviewPlayer player;
    std::optional<QString> failed;
    bool ended = false;
    player.setOnError([&](const QString& message) { failed = message; });
    player.setOnEnd([&] { ended = true; });
    // The file is taken because it is local and readable; its content is found to be no media only
    // after play().
    ASSERT_TRUE(player.setFile(junk));
    player.play();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return failed.has_value() || ended; }, 30000));
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->contains(QStringLiteral("notes.wav")));
    EXPECT_EQ(player.error(), *failed);
}

}  // namespace
