// Audio files into MP3 files, proven by ffprobe and ffmpeg: the source's own rate and
// channels, its samples in the right byte order, and no noise from files that need decoding.

#include "Engine/Audio/Mp3FileEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/Platform/Media/Mp3Checks.h"
#include "tests/support/TempDir.h"

namespace mp3fileencodertest {

namespace fs = std::filesystem;
using audiotest::Correlation;
using audiotest::DecodedSamples;
using audiotest::Probe;
using audiotest::SoxSine;

struct Encoding {
    Mp3EncodeCounters counters;
    std::atomic<bool> cancel{false};
    Mp3AncillaryData ancillary;

    Mp3FileResult Encode(const fs::path& source, const fs::path& output,
                         Mp3EncoderSettings settings = {}) {
        Mp3FileEncoder encoder(counters, cancel, ancillary);
        return encoder.Encode(source, output, settings);
    }
};

bool Encoded(const Mp3FileResult& r) {
    return r.outcome == Mp3FileOutcome::kEncoded && r.counted;
}

TEST(Mp3FileEncoder, StereoWavIsEncodedAt128kWithItsLengthAndLevel) {
    testsupport::TempDir dir;
    const fs::path wav = SoxSine(dir.Path() / "tone.wav", 3, 44100, 2);
    Encoding run;
    ASSERT_TRUE(Encoded(run.Encode(wav, dir.Path() / "tone.mp3")));
    const audiotest::Mp3Stream stream = Probe(dir.Path() / "tone.mp3");
    EXPECT_EQ(stream.codec, "mp3");
    EXPECT_EQ(stream.sampleRate, 44100);
    EXPECT_EQ(stream.channels, 2);
    EXPECT_EQ(stream.bitRate, 128000);
    const auto decoded = DecodedSamples(dir.Path() / "tone.mp3");
    const long frames = static_cast<long>(decoded.size() / 2) - audiotest::kLameDelayFrames;
    EXPECT_NEAR(frames, 3 * 44100, audiotest::kLayer3FrameSamples);
    const auto source = audiotest::Samples(audiotest::SoxPcm(wav));
    EXPECT_NEAR(audiotest::Decibels(audiotest::Rms(decoded), audiotest::Rms(source)), 0.0, 1.0);
    // Every source byte was counted.
    EXPECT_DOUBLE_EQ(run.counters.currentTotalBytes.load(),
                     static_cast<double>(fs::file_size(wav)));
    EXPECT_GE(run.counters.currentBytesRead.load(), 3.0 * 44100 * 4);
}

// The source's own rate and channels reach the encoder; more channels than two are decoded
// and mixed to stereo.
TEST(Mp3FileEncoder, KeepsTheSourcesRateAndChannels) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        int rate, channels;
        int wantRate, wantChannels;
        Mp3EncoderSettings settings;
    } const cases[] = {
        {"s48.wav", 48000, 2, 48000, 2, {}},
        {"mono.wav", 44100, 1, 44100, 1, {}},
        {"six.wav", 44100, 6, 44100, 2, {}},
        // 320 kbit/s does not exist at 22.05 kHz: the list's last entry (160 kbit/s stereo).
        {"low.wav", 22050, 2, 22050, 2, {0, 320, 2}},
    };
    const auto reference = DecodedSamples([&] {
        const fs::path wav = SoxSine(dir.Path() / "ref.wav", 1, 44100, 2);
        Encoding run;
        EXPECT_TRUE(Encoded(run.Encode(wav, dir.Path() / "ref.mp3")));
        return dir.Path() / "ref.mp3";
    }());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = SoxSine(dir.Path() / c.name, 1, c.rate, c.channels);
        const fs::path mp3 = dir.Path() / (std::string(c.name) + ".mp3");
        Encoding run;
        ASSERT_TRUE(Encoded(run.Encode(source, mp3, c.settings)));
        const audiotest::Mp3Stream stream = Probe(mp3);
        EXPECT_EQ(stream.sampleRate, c.wantRate);
        EXPECT_EQ(stream.channels, c.wantChannels);
        if (c.settings.bitRate == 320)
            EXPECT_EQ(stream.bitRate, 160000);
        if (c.channels == 6)
            EXPECT_GT(Correlation(DecodedSamples(mp3), reference), 0.9);
    }
}

// The channel mode of an MPEG audio frame header (bits 7-6 of its fourth byte): 0 stereo,
// 1 joint stereo, 3 mono. The encoder writes no tag before the first frame.
int FirstFrameMode(const fs::path& mp3) {
    std::ifstream in(mp3, std::ios::binary);
    unsigned char header[4] = {};
    in.read(reinterpret_cast<char*>(header), 4);
    EXPECT_EQ(header[0], 0xFF);
    EXPECT_EQ(header[1] & 0xE0, 0xE0) << "no frame sync at the start";
    return header[3] >> 6;
}

// Every channel mode and bit rate the settings offer is what the file's frames say.
TEST(Mp3FileEncoder, EveryChannelModeAndBitRateIsWrittenAsChosen) {
    testsupport::TempDir dir;
    const fs::path wav = SoxSine(dir.Path() / "tone.wav", 0.3, 44100, 2);
    struct Mode {
        const char* name;
        int channels;
        Mp3EncStereo stereo;
        int headerMode;
        int probedChannels;
    } const modes[] = {{"mono", 1, Mp3EncStereo::kJoint, 3, 1},
                       {"joint stereo", 2, Mp3EncStereo::kJoint, 1, 2},
                       {"stereo", 2, Mp3EncStereo::kSeparate, 0, 2}};
    for (const Mode& mode : modes) {
        for (const int bitRate : {64, 96, 112, 128, 160, 192, 256, 320}) {
            SCOPED_TRACE(std::string(mode.name) + " " + std::to_string(bitRate));
            const fs::path mp3 =
                dir.Path() / (std::string(mode.name) + std::to_string(bitRate) + ".mp3");
            Encoding run;
            ASSERT_TRUE(Encoded(run.Encode(wav, mp3, {0, bitRate, mode.channels, mode.stereo})));
            const audiotest::Mp3Stream stream = Probe(mp3);
            EXPECT_EQ(stream.channels, mode.probedChannels);
            EXPECT_EQ(stream.bitRate, bitRate * 1000);
            EXPECT_EQ(FirstFrameMode(mp3), mode.headerMode);
        }
    }
}

// AIFF (big-endian), AIFF-C 'sowt' (little-endian) and WAV of one tone give one MP3; files
// that are not plain 16-bit PCM, or hold more chunks, are not noise.
TEST(Mp3FileEncoder, EveryContainerGivesTheSameSound) {
    testsupport::TempDir dir;
    const fs::path wav = SoxSine(dir.Path() / "tone.wav", 1, 44100, 2);
    // Made from the WAV, so that all three hold the same samples (sox dithers each tone).
    const fs::path aiff = dir.Path() / "tone.aif";
    ASSERT_EQ(isotest::RunTool({"sox", wav.string(), aiff.string()}).exitCode, 0);
    const fs::path sowt = audiotest::Ffmpeg({"-i", wav.string(), "-c:a", "pcm_s16le", "-f", "aiff"},
                                            dir.Path() / "sowt.aifc");
    const fs::path list = audiotest::Ffmpeg(
        {"-i", wav.string(), "-c", "copy", "-metadata", "title=with a LIST chunk"},
        dir.Path() / "list.wav");
    const fs::path deep = SoxSine(dir.Path() / "deep.aif", 1, 44100, 2, {"-b", "24"});
    const fs::path flac = SoxSine(dir.Path() / "tone.flac", 1, 44100, 2);
    // An MP3 CD may queue a file with any name: the contents decide, not the extension.
    fs::copy_file(flac, dir.Path() / "flac.dat");

    Encoding run;
    ASSERT_TRUE(Encoded(run.Encode(wav, dir.Path() / "wav.mp3")));
    const auto reference = DecodedSamples(dir.Path() / "wav.mp3");
    for (const fs::path& source : {aiff, sowt, list, deep, flac, dir.Path() / "flac.dat"}) {
        SCOPED_TRACE(source.filename().string());
        const fs::path mp3 = dir.Path() / (source.filename().string() + ".mp3");
        ASSERT_TRUE(Encoded(run.Encode(source, mp3)));
        EXPECT_GT(Correlation(DecodedSamples(mp3), reference), 0.99);
    }
    // Read directly, the same samples make the same bytes.
    const auto same = [&dir](const char* name) {
        return audiotest::FfmpegPcm(dir.Path() / name) ==
               audiotest::FfmpegPcm(dir.Path() / "wav.mp3");
    };
    EXPECT_TRUE(same("tone.aif.mp3"));
    EXPECT_TRUE(same("sowt.aifc.mp3"));
    EXPECT_TRUE(same("list.wav.mp3"));
}

TEST(Mp3FileEncoder, AnUnreadableOrUndecodableSourceStopsTheRun) {
    testsupport::TempDir dir;
    Encoding run;
    EXPECT_EQ(run.Encode(dir.Path() / "missing.wav", dir.Path() / "a.mp3").outcome,
              Mp3FileOutcome::kStopRun);
    const fs::path junk = dir.Path() / "junk.ogg";
    { std::ofstream(junk) << std::string(5000, 'x'); }
    EXPECT_EQ(run.Encode(junk, dir.Path() / "b.mp3").outcome, Mp3FileOutcome::kStopRun);
    const fs::path wav = SoxSine(dir.Path() / "tone.wav", 0.2, 44100, 2);
    EXPECT_EQ(run.Encode(wav, dir.Path() / "no" / "such" / "c.mp3").outcome,
              Mp3FileOutcome::kStopRun);
    // Nothing was left behind, not even a temporary file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"junk.ogg", "tone.wav"}));
}

TEST(Mp3FileEncoder, ChoosesTheAskedFormatElseTheLastEntry) {
    Mp3EncFormatList list{};
    for (uint32_t ch = 1; ch <= 2; ++ch)
        for (uint32_t kbit : {64u, 128u, 160u})
            list.formats[list.count++] = {44100, ch, kbit * 1000};
    EXPECT_EQ(ChooseMp3Format(list, 128, 1), &list.formats[1]);
    EXPECT_EQ(ChooseMp3Format(list, 64, 2), &list.formats[3]);
    EXPECT_EQ(ChooseMp3Format(list, 320, 2), &list.formats[5]);
    EXPECT_EQ(ChooseMp3Format(list, 0, 2), &list.formats[5]);
    list.count = 0;
    EXPECT_EQ(ChooseMp3Format(list, 128, 2), nullptr);
}

}  // namespace mp3fileencodertest
