#include "Engine/DPMs/Tracks/DPM_Audio_Base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "tests/Engine/DPMs/SourceChanges.h"
#include "tests/Engine/DPMs/Tracks/Deliveries.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/FailingReads.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;

class AudioTrack : public ::testing::Test {
  protected:
    engine::ScopedDiagSink quiet{nullptr};
    testsupport::TempDir dir;
};

uint32_t Prepare(DPM_Audio_Base& track) {
    uint16_t size = 0;
    const uint32_t blocks = track.PrepareAll(&size, nullptr, nullptr);
    EXPECT_EQ(size, 2352);
    return blocks;
}

TEST_F(AudioTrack, BlockCounts) {
    struct Case {
        uint64_t frames;
        int rate;
        uint32_t blocks;
    };
    const std::vector<Case> cases = {
        {44100, 44100, 300},                               // one second: 75 blocks raised to 300
        {588 * 400, 44100, 400},                           // exactly 400 blocks
        {588 * 400 + 1, 44100, 401}, {48000, 48000, 300},  // counts as 44,100 frames
        {588 * 1000, 48000, 919},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " @ " + std::to_string(c.rate));
        const auto file = audiotest::SoxTone(dir.Path() / "t.wav", c.frames, c.rate, 2);
        DPM_Audio_Base track(file.c_str(), 1.0f);
        EXPECT_EQ(Prepare(track), c.blocks);
        EXPECT_EQ(track.TotalBlocks(), c.blocks);
        const tracktest::Delivery all = tracktest::Drain(track, c.blocks, 16);
        EXPECT_EQ(all.result, kNone);
        EXPECT_EQ(all.blocks, c.blocks);
        EXPECT_EQ(tracktest::Next(track, 16, 16 * 2352).blocks, 0u);
    }
}

// Gain 1.0: the decoded samples in little-endian order, then silence to the 300th block.
TEST_F(AudioTrack, UnityGainDeliversTheDecodedSamples) {
    const auto file = audiotest::SoxTone(dir.Path() / "t.wav", 44100, 44100, 2);
    DPM_Audio_Base track(file.c_str(), 1.0f);
    ASSERT_EQ(Prepare(track), 300u);
    const tracktest::Delivery all = tracktest::Drain(track, 300, 16);
    ASSERT_EQ(all.blocks, 300u);
    const std::string pcm = audiotest::SoxPcm(file);
    ASSERT_EQ(pcm.size(), 75u * 2352);
    EXPECT_TRUE(all.bytes.substr(0, pcm.size()) == pcm);
    EXPECT_TRUE(all.bytes.substr(pcm.size()) == std::string(225u * 2352, '\0'));
}

TEST_F(AudioTrack, GainTruncatesTowardZeroAndClamps) {
    struct Case {
        float gain;
        int16_t in;
        int16_t out;
    };
    const std::vector<Case> cases = {
        {1.5f, 30000, 32767}, {1.5f, -30000, -32768}, {0.5f, 3, 1},
        {0.5f, -3, -1},       {2.0f, -100, -200},     {0.0f, 1234, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gain) + " x " + std::to_string(c.in));
        const auto file = audiotest::WavOf(dir.Path() / "g.wav", std::vector<int16_t>(1176, c.in));
        DPM_Audio_Base track(file.c_str(), c.gain);
        ASSERT_EQ(Prepare(track), 300u);
        const tracktest::Delivery d = tracktest::Next(track, 2, 2 * 2352);
        ASSERT_EQ(d.blocks, 1u);
        const auto* bytes = reinterpret_cast<const uint8_t*>(d.bytes.data());
        for (size_t i = 0; i < 1176; ++i)
            ASSERT_EQ(static_cast<int16_t>(byteorder::LoadLE<uint16_t>(bytes + 2 * i)), c.out)
                << "sample " << i;
    }
}

// Files that cannot be decoded are not burnt as silence: nothing to prepare.
TEST_F(AudioTrack, UndecodableFilesPrepareNothing) {
    const std::vector<std::string> paths = {
        (dir.Path() / "missing.wav").string(),
        dir.WriteFile("text.mp3", "not audio").string(),
        dir.Path().string(),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        DPM_Audio_Base track(path.c_str(), 1.0f);
        EXPECT_EQ(Prepare(track), 0u);
        EXPECT_EQ(tracktest::Next(track, 1, 2352).blocks, 0u);
    }
    DPM_Audio_Base empty("", 1.0f);
    EXPECT_EQ(empty.Init(), kAudioNoSourcePath);
    EXPECT_EQ(Prepare(empty), 0u);
    const auto file = audiotest::SoxTone(dir.Path() / "t.wav", 44100, 44100, 2);
    DPM_Audio_Base unasked(file.c_str(), 1.0f);
    EXPECT_EQ(unasked.PrepareAll(nullptr, nullptr, nullptr), 0u);
}

// A source shorter than its header says (a cut FLAC file) ends in silence, with no error.
TEST_F(AudioTrack, SourceEndingEarlyPadsWithSilence) {
    const auto wav = audiotest::SoxTone(dir.Path() / "t.wav", 588 * 600, 44100, 2);
    const auto file =
        audiotest::Ffmpeg({"-i", wav.string(), "-c:a", "flac"}, dir.Path() / "t.flac");
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    DPM_Audio_Base track(file.c_str(), 1.0f);
    ASSERT_EQ(Prepare(track), 600u);
    const tracktest::Delivery all = tracktest::Drain(track, 600, 16);
    EXPECT_EQ(all.result, kNone);
    ASSERT_EQ(all.blocks, 600u);
    EXPECT_TRUE(all.bytes.substr(400u * 2352) == std::string(200u * 2352, '\0'));
}

// A source that cannot be read on in the middle of a burn is an error, not silence (in a
// child, whose reads of the source start failing after the first blocks).
TEST_F(AudioTrack, ReadErrorMidwayFailsTheBlocks) {
    const auto file = audiotest::SoxTone(dir.Path() / "t.wav", 588 * 2000, 44100, 2);
    for (const float gain : {1.0f, 0.5f}) {
        SCOPED_TRACE(gain);
        const int code = testsupport::ExitCodeInChild([&] {
            DPM_Audio_Base track(file.c_str(), gain);
            uint16_t size = 0;
            const bool prepared = track.PrepareAll(&size, nullptr, nullptr) == 2000;
            const bool first = tracktest::Next(track, 16, 16 * 2352).blocks == 16;
            const int fd = testsupport::DescriptorOf(file);
            if (!prepared || !first || fd < 0 || !testsupport::FailReadsOf(fd))
                return 3;
            const tracktest::Delivery rest = tracktest::Drain(track, 2000 - 16, 16);
            return rest.result == kSourceFileNotFound && rest.blocks < 2000 - 16 ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << "1 no -1322, 3 set-up failed";
    }
}

TEST_F(AudioTrack, OnlyWhatFitsTheBuffer) {
    const auto file = audiotest::SoxTone(dir.Path() / "t.wav", 44100, 44100, 2);
    DPM_Audio_Base track(file.c_str(), 1.0f);
    ASSERT_EQ(Prepare(track), 300u);
    EXPECT_EQ(tracktest::Next(track, 10, 3 * 2352 + 5).blocks, 3u);
    uint32_t got = 0;
    EXPECT_EQ(track.NextBlocks(nullptr, 2352, 1, &got), kBadArgument);
}

// A sound file written to, or cut, while its blocks are read (after the first call): the
// track keeps its planned length, and once its last block is out it tells how the file
// changed, named by its path. WAV and AIFF are read straight from the file.
TEST_F(AudioTrack, AFileThatChangesWhileItIsReadIsToldAndKeepsItsBlocks) {
    const auto wav = audiotest::SoxTone(dir.Path() / "t.wav", 588 * 400, 44100, 2);
    const auto aiff =
        audiotest::Ffmpeg({"-i", wav.string(), "-c:a", "pcm_s16be"}, dir.Path() / "t.aiff");
    struct Case {
        const char* what;
        std::filesystem::path source;
        int64_t change;  // bytes added (or, below 0, cut) after the first call
        const char* problem;
    };
    const Case cases[] = {
        {"WAV untouched", wav, 0, nullptr},         {"WAV grows", wav, 40'000, "grew"},
        {"WAV shrinks", wav, -400'000, "shrank"},   {"AIFF grows", aiff, 40'000, "grew"},
        {"AIFF shrinks", aiff, -400'000, "shrank"},
    };
    const auto blocksOf = [](const std::filesystem::path& source) {
        DPM_Audio_Base track(source.c_str(), 1.0f);
        EXPECT_EQ(Prepare(track), 400u);
        return tracktest::Drain(track, 400, 16).bytes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir.Path() / ("changing" + c.source.extension().string());
        std::filesystem::copy_file(c.source, file,
                                   std::filesystem::copy_options::overwrite_existing);
        const uint64_t planned = std::filesystem::file_size(file);
        DPM_Audio_Base track(file.c_str(), 1.0f);
        ASSERT_EQ(Prepare(track), 400u);
        const tracktest::Delivery first = tracktest::Next(track, 16, 16 * 2352);
        ASSERT_EQ(first.blocks, 16u);
        EXPECT_TRUE(track.SourceProblems().empty()) << "told once its last block is out";
        dpmtest::ChangeFile(file, c.change);
        const tracktest::Delivery rest = tracktest::Drain(track, 400 - 16, 16);
        EXPECT_EQ(rest.result, kNone);
        EXPECT_EQ(rest.blocks, 400u - 16);
        if (c.change >= 0) {
            EXPECT_TRUE(first.bytes + rest.bytes == blocksOf(c.source))
                << "cut at its planned length";
        }
        dpmtest::ExpectTold(track, file, planned, c.change, c.problem);
    }
}

}  // namespace
