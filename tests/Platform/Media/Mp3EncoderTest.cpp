// The six MP3 encoder calls over LAME, proven by ffprobe and ffmpeg reading what they write.

#include "Platform/Media/Mp3Encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "tests/Platform/Media/Mp3Checks.h"
#include "tests/support/TempDir.h"

namespace mp3encodertest {

// Feeds generated sine tones to the MP3 encoder calls and has outside tools judge the result. Tone
// makes the samples, OpenAt opens an encoder and sets its format, EncodeAll runs it until it is
// drained, and Write stores the bytes for Probe or DecodedSamples to read. The unique_ptr owns the
// handle, so a failed ASSERT that leaves a test early still closes it. An encoder takes no more
// input once flushed, so each tone needs a new one.
struct EncoderCloser {
    void operator()(Mp3Encoder* e) const { mp3EncClose(e); }
};
using Encoder = std::unique_ptr<Mp3Encoder, EncoderCloser>;

// A 1 kHz sine at half scale, the same in every channel.
std::vector<int16_t> Tone(double seconds, int rate, int channels) {
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> samples;
    samples.reserve(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        // The peak is 16383.5, so rounding stays well inside int16_t. At 8000 Hz, frame 2 falls on
        // the crest and becomes 16384.
        const double v = 0.5 * 32767 * std::sin(2 * std::numbers::pi * 1000.0 * i / rate);
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<int16_t>(std::lround(v)));
    }
    return samples;
}

// The window's loop: 8,192 bytes out per call, then empty calls until nothing comes.
std::string EncodeAll(Mp3Encoder* encoder, const std::vector<int16_t>& pcm) {
    std::string mp3;
    std::vector<uint8_t> out(8192);
    const auto* in = reinterpret_cast<const uint8_t*>(pcm.data());
    // The encoder counts bytes, not samples: one second of 44100 Hz stereo is 88200 samples and
    // 176400 bytes.
    uint32_t left = static_cast<uint32_t>(pcm.size() * 2);
    for (;;) {
        uint32_t consumed = 0;
        const int n =
            mp3EncEncode(encoder, in, left, &consumed, out.data(), 8192, nullptr, nullptr);
        EXPECT_GE(n, 0);
        // A return of 0 while input is left is not the end, since the encoder may only have
        // buffered what it took. A negative return also stops, or a failing encoder would keep the
        // loop running forever.
        if (n < 0 || (left == 0 && n == 0))
            return mp3;
        // The count is unsigned, so taking more than was offered would wrap it to a huge value.
        EXPECT_LE(consumed, left);
        in += consumed;
        left -= consumed;
        mp3.append(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
    }
}

std::filesystem::path Write(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before an outside tool opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Gives back an empty handle when opening fails, so callers assert on it before use. A refused
// format is only recorded as a failure, and the handle is still returned.
Encoder OpenAt(uint16_t rate, int channels, uint32_t wantChannels, uint32_t bitRate) {
    Encoder encoder(mp3EncOpen(rate, channels, 0));
    EXPECT_NE(encoder, nullptr);
    if (encoder == nullptr)
        return encoder;
    // The output rate is taken from the encoder's own list because it can differ from the input
    // rate: 37800 Hz input is written at 32000 Hz.
    const Mp3EncFormat format{mp3EncGetSupportedFormatList(encoder.get())->formats[0].sampleRate,
                              wantChannels, bitRate};
    EXPECT_EQ(mp3EncSetOutputFormat(encoder.get(), &format), 0);
    return encoder;
}

TEST(Mp3Encoder, ListsTheLegalBitRatesMonoThenStereoAscending) {
    // Each count covers both halves of the list: 28 is 14 mono and 14 stereo entries, 16 is 8 and
    // 8. The last row has an input rate that Layer III lacks, so the listed rate differs from it.
    struct Case {
        uint16_t input;
        uint32_t output, count, lowest, highest;
    } const cases[] = {
        {44100, 44100, 28, 32000, 320000}, {48000, 48000, 28, 32000, 320000},
        {32000, 32000, 28, 32000, 320000}, {22050, 22050, 28, 8000, 160000},
        {16000, 16000, 28, 8000, 160000},  {11025, 11025, 16, 8000, 64000},
        {8000, 8000, 16, 8000, 64000},     {37800, 32000, 28, 32000, 320000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Encoder encoder(mp3EncOpen(c.input, 2, 0));
        ASSERT_NE(encoder, nullptr);
        const Mp3EncFormatList* list = mp3EncGetSupportedFormatList(encoder.get());
        ASSERT_EQ(list->count, c.count);
        const uint32_t half = c.count / 2;
        for (uint32_t i = 0; i < list->count; ++i) {
            const Mp3EncFormat& f = list->formats[i];
            EXPECT_EQ(f.sampleRate, c.output);
            EXPECT_EQ(f.channels, i < half ? 1u : 2u);
            // The first entry of each half is skipped: entry 0 has no predecessor, and the first
            // stereo entry starts again at the lowest rate after the highest mono one.
            if (i % half != 0)
                EXPECT_GT(f.bitRate, list->formats[i - 1].bitRate);
        }
        EXPECT_EQ(list->formats[0].bitRate, c.lowest);
        EXPECT_EQ(list->formats[c.count - 1].bitRate, c.highest);
    }
}

TEST(Mp3Encoder, RefusesWhatItCannotEncode) {
    EXPECT_EQ(mp3EncOpen(44100, 3, 0), nullptr);
    EXPECT_EQ(mp3EncOpen(44100, 0, 0), nullptr);
    EXPECT_EQ(mp3EncOpen(4000, 2, 0), nullptr);

    Encoder encoder(mp3EncOpen(22050, 2, 0));
    ASSERT_NE(encoder, nullptr);
    // Copied by value, so the comparison after the refused call is against the old settings and
    // not against the encoder's own struct.
    const Mp3EncFormat before = *mp3EncGetFormat(encoder.get());
    // At 22050 Hz the list ends at 160000, so 320000 has to be refused and the earlier format
    // kept.
    const Mp3EncFormat tooFast{22050, 2, 320000};
    EXPECT_EQ(mp3EncSetOutputFormat(encoder.get(), &tooFast), -1);
    EXPECT_EQ(mp3EncGetFormat(encoder.get())->bitRate, before.bitRate);
    EXPECT_EQ(mp3EncSetOutputFormat(encoder.get(), nullptr), -1);
    EXPECT_EQ(mp3EncSetOutputFormat(nullptr, &before), -1);
    EXPECT_EQ(mp3EncGetFormat(nullptr), nullptr);
    EXPECT_EQ(mp3EncGetSupportedFormatList(nullptr), nullptr);
    // Starts at a non-zero value so that the check for 0 proves the failing call wrote to it.
    uint32_t consumed = 7;
    uint8_t out[8192];
    EXPECT_LT(mp3EncEncode(nullptr, out, 4, &consumed, out, sizeof out, nullptr, nullptr), 0);
    EXPECT_EQ(consumed, 0u);
    // Closing a null handle must simply return; the test passes by getting past this call.
    mp3EncClose(nullptr);
}

TEST(Mp3Encoder, StereoToneAt128kIsReadBackAsWritten) {
    testsupport::TempDir dir;
    const auto pcm = Tone(3, 44100, 2);
    Encoder encoder = OpenAt(44100, 2, 2, 128000);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(mp3EncGetFormat(encoder.get())->channels, 2u);
    const std::string mp3 = EncodeAll(encoder.get(), pcm);
    // Constant bit rate, no ID3 tag, no Xing/Info frame: the first bytes are a frame header.
    ASSERT_GT(mp3.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(mp3[0]), 0xFF);
    EXPECT_EQ(mp3.find("Xing"), std::string::npos);
    EXPECT_EQ(mp3.find("Info"), std::string::npos);
    EXPECT_NE(mp3.substr(0, 3), "ID3");
    // An ID3v1 tag would fill the last 128 bytes of the file and begin with TAG.
    EXPECT_NE(mp3.substr(mp3.size() - 128, 3), "TAG");

    const auto file = Write(dir.Path() / "tone.mp3", mp3);
    const audiotest::Mp3Stream stream = audiotest::Probe(file);
    EXPECT_EQ(stream.codec, "mp3");
    EXPECT_EQ(stream.sampleRate, 44100);
    EXPECT_EQ(stream.channels, 2);
    EXPECT_EQ(stream.bitRate, 128000);
    const auto decoded = audiotest::DecodedSamples(file);
    // Two samples make one stereo frame. Taking off the start delay should leave 3 * 44100 =
    // 132300 frames, give or take one MP3 frame of padding.
    const long frames = static_cast<long>(decoded.size() / 2) - audiotest::kLameDelayFrames;
    EXPECT_NEAR(frames, 3 * 44100, audiotest::kLayer3FrameSamples);
    // The delay is still part of the decoded signal here, but over three seconds the near silence
    // lowers the level by less than 0.1 dB.
    EXPECT_NEAR(audiotest::Decibels(audiotest::Rms(decoded), audiotest::Rms(pcm)), 0.0, 1.0);
}

// Every Layer III rate takes the list's last entry (stereo, highest bit rate), and mono input
// is written as one channel whatever format was asked for.
TEST(Mp3Encoder, EachRateEncodesAtItsHighestBitRate) {
    testsupport::TempDir dir;
    for (const uint16_t rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
        SCOPED_TRACE(rate);
        Encoder encoder(mp3EncOpen(rate, 2, 1));
        ASSERT_NE(encoder, nullptr);
        const Mp3EncFormatList* list = mp3EncGetSupportedFormatList(encoder.get());
        ASSERT_EQ(mp3EncSetOutputFormat(encoder.get(), &list->formats[list->count - 1]), 0);
        const auto file = Write(dir.Path() / (std::to_string(rate) + ".mp3"),
                                EncodeAll(encoder.get(), Tone(1, rate, 2)));
        const audiotest::Mp3Stream stream = audiotest::Probe(file);
        EXPECT_EQ(stream.sampleRate, rate);
        EXPECT_EQ(stream.channels, 2);
        EXPECT_EQ(stream.bitRate, list->formats[list->count - 1].bitRate);
    }
    // Two channels are asked for on one-channel input. OpenAt expects the call to succeed, and the
    // format read back must show one channel, not the two requested.
    Encoder mono = OpenAt(44100, 1, 2, 128000);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mp3EncGetFormat(mono.get())->channels, 1u);
    const auto file = Write(dir.Path() / "mono.mp3", EncodeAll(mono.get(), Tone(1, 44100, 1)));
    EXPECT_EQ(audiotest::Probe(file).channels, 1);
}

TEST(Mp3Encoder, DownmixesStereoToAMonoFormat) {
    testsupport::TempDir dir;
    Encoder encoder = OpenAt(48000, 2, 1, 64000);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(mp3EncGetFormat(encoder.get())->channels, 1u);
    // The input stays interleaved stereo, as the encoder was opened with two channels; only the
    // output format is mono.
    const auto file = Write(dir.Path() / "m.mp3", EncodeAll(encoder.get(), Tone(1, 48000, 2)));
    const audiotest::Mp3Stream stream = audiotest::Probe(file);
    EXPECT_EQ(stream.sampleRate, 48000);
    EXPECT_EQ(stream.channels, 1);
    EXPECT_EQ(stream.bitRate, 64000);
}

// Output never overflows the 8,192-byte buffer: input is taken in pieces that fit.
TEST(Mp3Encoder, TakesOnlyWhatFitsAndFlushesOnce) {
    Encoder encoder = OpenAt(44100, 2, 2, 320000);
    ASSERT_NE(encoder, nullptr);
    const auto pcm = Tone(2, 44100, 2);
    std::vector<uint8_t> out(8192);
    uint32_t consumed = 0;
    // No ancillary bytes are taken, so the count must still be 14 after the call.
    uint32_t ancillaryLeft = 14;
    const uint8_t ancillary[14] = {};
    const auto bytes = static_cast<uint32_t>(pcm.size() * 2);
    const int n = mp3EncEncode(encoder.get(), pcm.data(), bytes, &consumed, out.data(), 8192,
                               ancillary, &ancillaryLeft);
    EXPECT_GE(n, 0);
    EXPECT_GT(consumed, 0u);
    // LAME's worst case is 1.25 bytes per sample frame plus 7200. For 793 frames that is 8191.25
    // bytes, which fits in 8192, while 794 would need 8192.5. Each stereo frame is 4 bytes of
    // input.
    EXPECT_LE(consumed, 793u * 4);
    // Input is taken in whole stereo frames, so the caller's pointer stays aligned to the left
    // channel.
    EXPECT_EQ(consumed % 4, 0u);
    EXPECT_EQ(ancillaryLeft, 14u);

    // Too small an output buffer is refused before anything is taken.
    EXPECT_LT(mp3EncEncode(encoder.get(), pcm.data(), bytes, &consumed, out.data(), 4096, nullptr,
                           nullptr),
              0);
    EXPECT_EQ(consumed, 0u);
    // A partial sample frame is taken and dropped.
    EXPECT_EQ(
        mp3EncEncode(encoder.get(), pcm.data(), 3, &consumed, out.data(), 8192, nullptr, nullptr),
        0);
    // Counting the 3 stray bytes as taken lets a loop like the one in EncodeAll reach the end of
    // its input instead of offering them again forever.
    EXPECT_EQ(consumed, 3u);

    // The first empty call flushes the frames still held inside; the second has nothing left and
    // returns 0, which is the sign EncodeAll stops on.
    EXPECT_GT(
        mp3EncEncode(encoder.get(), nullptr, 0, &consumed, out.data(), 8192, nullptr, nullptr), 0);
    EXPECT_EQ(
        mp3EncEncode(encoder.get(), nullptr, 0, &consumed, out.data(), 8192, nullptr, nullptr), 0);
    // Nothing is taken after the flush.
    EXPECT_LT(mp3EncEncode(encoder.get(), pcm.data(), bytes, &consumed, out.data(), 8192, nullptr,
                           nullptr),
              0);
    EXPECT_EQ(consumed, 0u);
}

}  // namespace mp3encodertest
