// The media module as programs reach it: loaded on the first call, decoding and drawing
// through it as in process, its diagnostics in the program's sink.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Platform/Media/AudioDecoder.h"
#include "Platform/Media/Drawing/StillCanvas.h"
#include "Platform/Media/Encoding/StillEncoder.h"
#include "Platform/Media/Loader/MediaModuleLoader.h"
#include "Platform/Media/Mp3Encoder.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace mediamoduletest {

// Runs the media calls from end to end: a FLAC file decoded and compared with ffmpeg's PCM, the
// message of a failed open caught in a temporary file, a blank still encoded, and silence turned
// into MP3. Decoding goes from initAudio through repeated GetNextCDDABlock calls to CloseMP3 and
// then termAudio. Encoding opens a handle, picks a format from its list, calls until the encoder
// is drained, and closes. The tests share no state, so they can run in any order.
TEST(MediaModule, DecodesAFileLikeFfmpeg) {
    testsupport::TempDir dir;
    const auto file = audiotest::Sine(dir.Path() / "tone.flac", 0.5, 44100, 2, {"-c:a", "flac"});
    EXPECT_TRUE(AudioDecoderInstalled()) << "a program of this build finds its module";
    MP3Reader* reader = initAudio(file.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(GetMP3TrackRate(reader), 44100u);
    std::string pcm;
    std::vector<char> buffer(10 * kCddaBlockBytes);
    // Starting at -1 lets the first pass run; a block of zero bytes or the end of the file stops
    // the loop.
    for (int bytes = -1; bytes != 0 && !isEndOfFile(reader);) {
        ASSERT_EQ(GetNextCDDABlock(reader, 10, buffer.data(), &bytes, 1), 0);
        pcm.append(buffer.data(), static_cast<size_t>(bytes));
    }
    CloseMP3(reader);
    termAudio(reader);
    EXPECT_EQ(pcm, audiotest::FfmpegPcm(file));
}

// The module's lines reach the sink the program set, not a copy of its own.
TEST(MediaModule, DiagnosticsReachTheProgramsSink) {
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    {
        // The inner scope destroys the capture before the file is rewound, read and closed, so it
        // cannot outlive the FILE it was given.
        engine::ScopedDiagSink capture(sink);
        MP3Reader* reader = initAudio("/nonexistent/file.mp3");
        // The result of the failed open is not checked here; whatever it is, asking its rate must
        // give 0 and termAudio must accept it.
        EXPECT_EQ(GetMP3TrackRate(reader), 0u);
        termAudio(reader);
    }
    std::rewind(sink);
    char line[512] = {};
    // Only the first line is read, so the path has to appear in the first message written.
    ASSERT_NE(std::fgets(line, sizeof line, sink), nullptr);
    EXPECT_NE(std::string(line).find("/nonexistent/file.mp3"), std::string::npos) << line;
    std::fclose(sink);
}

TEST(MediaModule, DrawsAndEncodesAStill) {
    ASSERT_NE(platform::media::MediaModule(), nullptr);
    auto canvas = platform::media::StillCanvas::Create();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->PixelAt(10, 10), 0xFF000000u);  // opaque black
    const platform::media::StillPicture picture{
        canvas->Pixels(), platform::media::StillCanvas::kWidth,
        platform::media::StillCanvas::kHeight, canvas->Stride()};
    const auto still = platform::media::EncodeStill(
        picture, platform::media::StillStandard::kVideoCD, 1, 200 * 1024);
    EXPECT_EQ(still.status, platform::media::StillStatus::kOk);
    EXPECT_FALSE(still.stream.empty());
    // Zero bytes would also pass this remainder check, which is why the stream is first checked
    // not to be empty.
    EXPECT_EQ(still.stream.size() % platform::media::kStillPackBytes, 0u);
}

// One second of silence through the module's encoder, at the chosen format.
TEST(MediaModule, EncodesMp3) {
    Mp3Encoder* encoder = mp3EncOpen(48000, 2, 0);
    ASSERT_NE(encoder, nullptr);
    const Mp3EncFormatList* list = mp3EncGetSupportedFormatList(encoder);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(mp3EncSetOutputFormat(encoder, &list->formats[list->count - 1]), 0);
    EXPECT_EQ(mp3EncGetFormat(encoder)->bitRate, 320000u);
    std::vector<int16_t> pcm(2 * 48000);
    std::vector<uint8_t> out(kMp3EncMinOutputBytes);
    size_t total = 0;
    uint8_t first = 0;
    const auto* in = reinterpret_cast<const uint8_t*>(pcm.data());
    uint32_t left = static_cast<uint32_t>(pcm.size() * 2);
    // Both conditions are needed: a call may take input and return nothing yet, and once the input
    // is gone, empty calls still bring out buffered frames.
    for (int n = -1; !(left == 0 && n == 0);) {
        uint32_t consumed = 0;
        n = mp3EncEncode(encoder, in, left, &consumed, out.data(), kMp3EncMinOutputBytes, nullptr,
                         nullptr);
        ASSERT_GE(n, 0);
        in += consumed;
        left -= consumed;
        // Each call overwrites the buffer from its start, so the stream's first byte must be saved
        // when the first output arrives.
        if (total == 0 && n > 0)
            first = out[0];
        total += static_cast<size_t>(n);
    }
    mp3EncClose(encoder);
    // 320 kbit/s at 48 kHz: 960-byte frames; LAME drains its reservoir into a shorter last one.
    EXPECT_EQ(first, 0xFF);
    // One second is 48000 / 1152, about 41.7 frames, so more than 40 full frames of 960 bytes must
    // come out.
    EXPECT_GT(total, 960u * 40);
}

}  // namespace mediamoduletest
