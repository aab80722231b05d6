#include "Platform/Media/MP3Reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/UniqueFd.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/GrowingFile.h"
#include "tests/support/ProcessReads.h"
#include "tests/support/SoundBytes.h"
#include "tests/support/TempDir.h"

namespace {

using audiotest::FfmpegPcm;
using audiotest::Sine;

struct ReaderCloser {
    void operator()(MP3Reader* r) const {
        CloseMP3(r);
        termAudio(r);
    }
};
using Reader = std::unique_ptr<MP3Reader, ReaderCloser>;

Reader Open(const std::filesystem::path& path) {
    return Reader(initAudio(path.c_str()));
}

struct Decoded {
    std::string bytes;
    int result = 0;
    int calls = 0;
};

// Every byte the decoder gives, 16 blocks a call, until a call gives none or fails.
Decoded DecodeAll(MP3Reader* reader, int swap) {
    Decoded d;
    std::vector<char> buffer(16 * 2352);
    for (;;) {
        int bytes = -1;
        d.result = GetNextCDDABlock(reader, 16, buffer.data(), &bytes, swap);
        ++d.calls;
        d.bytes.append(buffer.data(), static_cast<size_t>(bytes));
        if (d.result != 0 || bytes == 0)
            return d;
    }
}

class Decoder : public ::testing::Test {
  protected:
    engine::ScopedDiagSink quiet{nullptr};
    testsupport::TempDir dir;
};

struct FormatCase {
    const char* name;
    std::vector<std::string> codec;
};

// Every container and codec a burn takes, against ffmpeg's own full decode of the same file:
// same frame count (not the padded duration the container states), same samples.
TEST_F(Decoder, LengthAndSamplesMatchAFullDecode) {
    const std::vector<FormatCase> cases = {
        {"s.wav", {}},
        {"s.aiff", {}},
        {"s.flac", {"-c:a", "flac"}},
        {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "4"}},
        {"vbr-no-xing.mp3", {"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"}},
        {"s.m4a", {"-c:a", "aac"}},
        {"s.aac", {"-c:a", "aac"}},
        {"s.ogg", {"-c:a", "libvorbis"}},
        {"s.w64", {}},
        {"s.caf", {}},
        {"s.au", {}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Sine(dir.Path() / c.name, 10, 44100, 2, c.codec);
        const std::string expected = FfmpegPcm(file);
        Reader reader = Open(file);
        EXPECT_EQ(GetMP3TrackRate(reader.get()), 44100u);
        EXPECT_EQ(GetMP3FrameCount(reader.get()), expected.size() / 4);
        const Decoded got = DecodeAll(reader.get(), 1);
        EXPECT_EQ(got.result, 0);
        EXPECT_TRUE(got.bytes == expected)
            << got.bytes.size() << " bytes, ffmpeg " << expected.size();
        EXPECT_EQ(isEndOfFile(reader.get()), 1);
    }
}

TEST_F(Decoder, LosslessSourcesComeBackBitExact) {
    const auto wav = Sine(dir.Path() / "s.wav", 3, 44100, 2);
    const std::string pcm = audiotest::SoxPcm(wav);
    const auto aiff = audiotest::Ffmpeg({"-i", wav.string()}, dir.Path() / "s.aiff");
    const auto flac =
        audiotest::Ffmpeg({"-i", wav.string(), "-c:a", "flac"}, dir.Path() / "s.flac");
    for (const auto& file : {wav, aiff, flac}) {
        SCOPED_TRACE(file.filename());
        Reader reader = Open(file);
        EXPECT_EQ(GetMP3FrameCount(reader.get()), 3u * 44100);
        EXPECT_TRUE(DecodeAll(reader.get(), 1).bytes == pcm);
    }
}

TEST_F(Decoder, SwapChoosesTheByteOrder) {
    const auto file = Sine(dir.Path() / "s.wav", 1, 44100, 2);
    const std::string little = audiotest::SoxPcm(file);
    EXPECT_TRUE(DecodeAll(Open(file).get(), 1).bytes == little);
    EXPECT_TRUE(DecodeAll(Open(file).get(), 0).bytes == audiotest::Swapped(little));
}

TEST_F(Decoder, MonoGoesToBothChannelsAtFullLevel) {
    struct Case {
        int rate;
        uint32_t frames44;
    };
    for (const Case c : {Case{22050, 44100}, Case{44100, 44100}}) {
        SCOPED_TRACE(c.rate);
        const auto file = Sine(dir.Path() / "mono.wav", 1, c.rate, 1);
        Reader reader = Open(file);
        EXPECT_EQ(GetMP3TrackRate(reader.get()), static_cast<uint32_t>(c.rate));
        EXPECT_EQ(GetMP3FrameCount(reader.get()), static_cast<uint32_t>(c.rate));
        const std::string pcm = DecodeAll(reader.get(), 1).bytes;
        ASSERT_EQ(pcm.size(), c.frames44 * 4);
        std::string left, right;
        for (size_t i = 0; i < pcm.size(); i += 4) {
            left.append(pcm, i, 2);
            right.append(pcm, i + 2, 2);
        }
        EXPECT_TRUE(left == right);
        // At the source's own rate nothing is resampled: each channel is the source, unscaled.
        if (c.rate == 44100) {
            EXPECT_TRUE(left == audiotest::SoxPcm(file));
        }
    }
}

TEST_F(Decoder, CorruptStretchIsSkipped) {
    const auto file = Sine(dir.Path() / "s.mp3", 10, 44100, 2, {"-c:a", "libmp3lame"});
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(file) / 2));
        const std::string junk(3000, '\xFF');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    Reader reader = Open(file);
    const Decoded got = DecodeAll(reader.get(), 1);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(isEndOfFile(reader.get()), 1);
    EXPECT_GT(got.bytes.size(), 9u * 176400);
}

// A few header bytes may claim any rate: one no audio has is refused at once, rather than the
// resampler taking gigabytes for its filter.
TEST_F(Decoder, AForgedSampleRateIsRefused) {
    for (const uint32_t rate : {768000u, 768001u, 1090541090u}) {
        SCOPED_TRACE(rate);
        // Sun audio: 24-byte header, 16-bit linear PCM, one channel, then samples.
        std::string au = ".snd";
        for (const uint32_t field : {24u, 4000u, 3u, rate, 1u})
            for (int shift = 24; shift >= 0; shift -= 8)
                au += static_cast<char>((field >> shift) & 0xFF);
        au += std::string(4000, '\x10');
        const auto file = dir.Path() / "forged.au";
        std::ofstream(file, std::ios::binary) << au;
        MP3Reader* reader = initAudio(file.c_str());
        EXPECT_EQ(GetMP3TrackRate(reader) > 0, rate <= 768000u);
        termAudio(reader);
    }
}

TEST_F(Decoder, ZeroBlocksOrNoBufferGiveNothing) {
    const auto file = Sine(dir.Path() / "s.wav", 1, 44100, 2);
    Reader reader = Open(file);
    char buffer[2352];
    int bytes = -1;
    EXPECT_EQ(GetNextCDDABlock(reader.get(), 0, buffer, &bytes, 1), 0);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(GetNextCDDABlock(reader.get(), 1, nullptr, &bytes, 1), 0);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(isEndOfFile(reader.get()), 0);
    EXPECT_EQ(GetBlockSize(reader.get()), 2352);
    EXPECT_EQ(CloseMP3(reader.get()), 0);
    EXPECT_EQ(CloseMP3(reader.get()), 0);
    EXPECT_EQ(GetNextCDDABlock(reader.get(), 1, buffer, &bytes, 1), 0);
    EXPECT_EQ(bytes, 0);
}

// Watches a file for being opened by anyone.
class OpenWatch {
  public:
    explicit OpenWatch(const std::filesystem::path& file)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(fd_.Get(), file.c_str(), IN_OPEN), 0);
    }
    bool Opened() const {
        char events[4096];
        return ::read(fd_.Get(), events, sizeof events) > 0;
    }

  private:
    platform::UniqueFd fd_;
};

// Playlists, URLs, concatenations and anything but a local regular file: refused, and
// nothing they name is opened.
TEST_F(Decoder, OnlyLocalAudioFilesOpen) {
    const auto target = Sine(dir.Path() / "target.wav", 1, 44100, 2);
    const std::string t = target.string();
    const auto video =
        audiotest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=1:size=64x48", "-c:v", "mpeg4"},
                          dir.Path() / "video.mp4");
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo.wav").c_str(), 0600), 0);
    const std::vector<std::string> refused = {
        "",
        (dir.Path() / "missing.wav").string(),
        dir.Path().string(),
        (dir.Path() / "fifo.wav").string(),
        dir.WriteFile("text.wav", "not audio at all\n").string(),
        dir.WriteFile("list.m3u8", "#EXTM3U\n#EXTINF:1,\n" + t + "\n").string(),
        dir.WriteFile("list.m3u", t + "\n").string(),
        dir.WriteFile("list.ffconcat", "ffconcat version 1.0\nfile '" + t + "'\n").string(),
        "concat:" + t + "|" + t,
        "file:" + t,
        "http://127.0.0.1:9/target.wav",
        video.string(),
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        OpenWatch watch(target);
        Reader reader(initAudio(path.c_str()));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(GetMP3FrameCount(reader.get()), 0u);
        EXPECT_EQ(GetMP3TrackRate(reader.get()), 0u);
        char buffer[2352];
        int bytes = -1;
        EXPECT_EQ(GetNextCDDABlock(reader.get(), 1, buffer, &bytes, 1), 0);
        EXPECT_EQ(bytes, 0);
        EXPECT_FALSE(watch.Opened());
    }
}

TEST_F(Decoder, RelativePathsOpen) {
    Sine(dir.Path() / "s.wav", 1, 44100, 2);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Reader reader(initAudio("s.wav"));
    std::filesystem::current_path(previous);
    EXPECT_EQ(GetMP3FrameCount(reader.get()), 44100u);
}


// Gigabytes of a damaged file (sparse: no disc space) are never read to their end: the
// library may read only so far without handing out a packet. A file whose first streams
// cannot be found within the bound is refused; one whose sound stops ends where its packets
// stop, in its length and its decode alike. Bounded by bytes read and memory, not by time.
// A header or a last page claiming hours of a file of seconds: the length is what the file
// holds, as the burn decodes it.
TEST_F(Decoder, AHeaderClaimingHoursOfAShortFileIsNotBelieved) {
    struct Case {
        const char* name;
        std::vector<std::string> codec;
        uint32_t rate;
        uint32_t slack;  // frames past the honest end: the packet whose end the page told
    };
    const std::vector<Case> cases = {
        {"s.flac", {"-c:a", "flac"}, 44100, 0},
        {"s.ogg", {"-c:a", "libvorbis"}, 44100, 2048},
        {"s.opus", {"-c:a", "libopus"}, 48000, 5760},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Sine(dir.Path() / c.name, 2, 44100, 2, c.codec);
        const std::string honest = FfmpegPcm(file);
        audiotest::ClaimHours(file);
        Reader reader = Open(file);
        ASSERT_EQ(GetMP3TrackRate(reader.get()), c.rate);
        // Counted at the rate of the source, compared at the disc's.
        const uint64_t frames = uint64_t{GetMP3FrameCount(reader.get())};
        const uint64_t honestFrames = honest.size() / 4;
        EXPECT_GE(frames * 44100 / c.rate + 1, honestFrames);
        EXPECT_LE(frames * 44100 / c.rate, honestFrames + c.slack);
        const Decoded got = DecodeAll(reader.get(), 1);
        EXPECT_EQ(got.result, 0);
        EXPECT_LE(got.bytes.size() / 4, honestFrames + c.slack);
        if (c.slack == 0)
            EXPECT_TRUE(got.bytes == honest);
    }
}

TEST_F(Decoder, DamagedFilesOfGigabytesAreReadOnlyToABound) {
    using testsupport::DamagedSound;
    const auto song = Sine(dir.Path() / "song.mp3", 2, 44100, 2, {"-c:a", "libmp3lame"});
    struct Case {
        const char* name;
        std::function<std::filesystem::path()> make;
        uint32_t rate;     // 0: refused
        bool decodeWhole;  // decoded to its end too
    };
    const auto damaged = [this](const char* name, DamagedSound kind) {
        const auto path = dir.Path() / name;
        testsupport::WriteDamagedSound(path, kind);
        return path;
    };
    // "RIFF", a size claiming the whole file, "WAVE" and `chunks`, then zeros.
    const auto riff = [this](const char* name, const std::string& chunks) {
        const auto path = dir.Path() / name;
        std::ofstream(path, std::ios::binary)
            << "RIFF" << std::string("\xF0\xFF\xFF\xFF", 4) << "WAVE" << chunks;
        std::filesystem::resize_file(path, testsupport::kDamagedSoundBytes);
        return path;
    };
    const std::vector<Case> cases = {
        {"an MP3 frame, then zeros", [&] { return damaged("frame.mp3", DamagedSound::kMp3Frame); },
         0, false},
        {"the same named as WAV", [&] { return damaged("frame.wav", DamagedSound::kMp3Frame); },
         0, false},
        {"a FLAC header, then zeros",
         [&] { return damaged("header.flac", DamagedSound::kFlacHeader); }, 0, false},
        {"a song, then zeros",
         [&] {
             const auto path = dir.Path() / "song-then-zeros.mp3";
             std::filesystem::copy_file(song, path);
             std::filesystem::resize_file(path, testsupport::kDamagedSoundBytes);
             return path;
         },
         44100, true},
        // RIFF headers of no stream: chunks of zeros after them, not a WAV's samples.
        {"a RIFF header without a format, then zeros",
         [&] { return riff("no-format.wav", ""); }, 0, false},
        {"a chunk of a name of no letters, then zeros",
         [&] { return riff("odd-chunk.wav", std::string("\x01\x02\x03\x04\x10\0\0\0", 8)); },
         0, false},
        // Silence, as the header says: measured from it alone.
        {"a WAV header, then zeros",
         [&] {
             const auto path = dir.Path() / "silence.wav";
             std::ofstream(path, std::ios::binary)
                 << testsupport::WavBytes(0).substr(0, 40) << std::string("\xF0\xFF\xFF\xFF", 4);
             std::filesystem::resize_file(path, testsupport::kDamagedSoundBytes);
             return path;
         },
         44100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = c.make();
        const uint64_t readBefore = testsupport::BytesReadSoFar();
        const uint64_t peakBefore = testsupport::PeakResidentBytes();
        Reader reader = Open(path);
        EXPECT_EQ(GetMP3TrackRate(reader.get()), c.rate);
        if (c.rate == 0)
            EXPECT_EQ(GetMP3FrameCount(reader.get()), 0u);
        if (c.decodeWhole) {
            const Decoded got = DecodeAll(reader.get(), 1);
            EXPECT_EQ(GetMP3FrameCount(reader.get()), got.bytes.size() / 4);
            EXPECT_EQ(got.result, 0);
            // The song's samples; its encoder's padding at the end, which the library trims
            // only at the end of the file, stays, as ffmpeg's own decode keeps it: less than
            // a frame.
            const std::string expected = FfmpegPcm(song);
            ASSERT_GE(got.bytes.size(), expected.size());
            EXPECT_LT(got.bytes.size() - expected.size(), 1152u * 4);
            EXPECT_TRUE(got.bytes.compare(0, expected.size(), expected) == 0);
            EXPECT_EQ(isEndOfFile(reader.get()), 1);
        }
        reader.reset();
        // The probe's bound and twice the bound between packets, for the length and the
        // decode, with room for the library's buffers: a few percent of the file.
        EXPECT_LT(testsupport::BytesReadSoFar() - readBefore, uint64_t{256} << 20);
        EXPECT_LT(testsupport::PeakResidentBytes() - peakBefore, uint64_t{768} << 20);
    }
}

}  // namespace

// A whole WAV or AIFF file ends where its header's sound chunk ends: bytes after it (zeros,
// another file, what a writer appends while it is read) are never read, so the file is
// measured and decoded as the sound it holds, without a scan of what follows.
TEST_F(Decoder, ASoundFileEndsWhereItsHeaderSays) {
    const std::string wav = testsupport::WavBytes(2 * 44100);
    const auto aiff = audiotest::Ffmpeg(
        {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "2", "-c:a", "pcm_s16be"},
        dir.Path() / "whole.aiff");
    std::string aiffBytes;
    {
        std::ifstream in(aiff, std::ios::binary);
        aiffBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* name;
        std::string head;
        uint64_t zerosAfter;  // a hole after the head
        std::string junkAfter;
        bool grows;
    };
    const std::vector<Case> cases = {
        {"a WAV, then 100 MB of zeros", wav, uint64_t{100} << 20, "", false},
        {"a WAV, then gigabytes of zeros", wav, testsupport::kDamagedSoundBytes, "", false},
        {"a WAV, then bytes of no chunk", wav, 0, std::string(4096, '\x7F'), false},
        {"a WAV, then another WAV", wav, 0, testsupport::WavBytes(44100), false},
        {"a WAV growing while read", wav, 0, "", true},
        {"an AIFF, then 100 MB of zeros", aiffBytes, uint64_t{100} << 20, "", false},
        {"an AIFF growing while read", aiffBytes, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.Path() / "s.sound";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.head << c.junkAfter;
        if (c.zerosAfter != 0)
            std::filesystem::resize_file(path, c.head.size() + c.zerosAfter);
        std::unique_ptr<testsupport::GrowingFile> growing;
        if (c.grows)
            growing = std::make_unique<testsupport::GrowingFile>(path, std::string(size_t{1} << 16, '\0'));
        const uint64_t readBefore = testsupport::BytesReadSoFar();
        Reader reader = Open(path);
        EXPECT_EQ(GetMP3TrackRate(reader.get()), 44100u);
        EXPECT_EQ(GetMP3FrameCount(reader.get()), 2u * 44100);
        const Decoded got = DecodeAll(reader.get(), 1);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.bytes.size(), size_t{2} * 44100 * 4);
        EXPECT_EQ(isEndOfFile(reader.get()), 1);
        reader.reset();
        // The file's header and sound, twice or so: not what comes after.
        EXPECT_LT(testsupport::BytesReadSoFar() - readBefore, uint64_t{4} << 20);
        if (growing != nullptr)
            EXPECT_GT(growing->appended(), 0u);
    }
}
