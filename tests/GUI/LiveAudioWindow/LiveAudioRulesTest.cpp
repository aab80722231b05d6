/*
 * Pins down the arithmetic behind the live-recording window through plain function calls, with no
 * window, device or file. Most cases sit on either side of a rounding or clamping edge: room on
 * the disc, free disk space, frames in a take, meter cells and sample conversion. The tests share
 * no state and can run in any order. Constants recur between them: 75 sectors a second, 2352 bytes
 * a sector, a 54-byte header and four bytes a frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GUI/LiveAudioWindow/LiveAudioRules.h"

namespace liveaudiorulestest {
namespace {

using namespace liveaudio;

TEST(LiveAudioRules, RoomLeftOnTheDiscCountsTheListAndItsPauses) {
    struct Case {
        uint64_t totalSeconds;
        uint32_t numTracks;
        uint32_t sectors;
    };
    // An empty disc offers 4,680 s × 75 = 351,000 sectors. Each gap between tracks costs 150 more,
    // so 100 s in three tracks takes 7,500 + 2 × 150. In the last row 75 sectors remain but the
    // pauses need 300; the unsigned result must stop at 0 and not wrap.
    const Case cases[] = {
        {0, 0, 351000},                 // an empty list: 4,680 seconds
        {77 * 60 + 51, 1, 675},         // 9 seconds: too little
        {77 * 60 + 50, 1, 750},         // 10 seconds: enough
        {100, 3, 351000 - 7500 - 300},  // two pauses between three tracks
        {4680, 1, 0},
        {5000, 2, 0},
        {4679, 3, 0},  // the pauses fill the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.totalSeconds << " s, " << c.numTracks << " tracks");
        EXPECT_EQ(roomLeftSectors(c.totalSeconds, c.numTracks), c.sectors);
    }
    EXPECT_EQ(roomLeftSectors(0, 0) / 75, 4680u);
}

TEST(LiveAudioRules, FreeDiskSpaceHoldsBack200SectorsAndCountsWholeSeconds) {
    struct Case {
        uint64_t bytes;
        uint32_t seconds;
    };
    // The reserve is 200 × 2352 = 470,400 bytes. Beyond it 75 whole sectors make a second, so 74
    // sectors plus 2,351 bytes still count as 0.
    const Case cases[] = {
        {0, 0},
        {200 * 2352, 0},
        {(200 + 74) * 2352 + 2351, 0},
        {(200 + 75) * 2352, 1},
        {(200 + 750) * 2352, 10},
        {(200 + 351000ull) * 2352, 4680},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(secondsForFreeBytes(c.bytes), c.seconds);
    }
}

TEST(LiveAudioRules, ATakesFramesFollowItsHeader) {
    EXPECT_EQ(takeFrames(54 + 4 * 44100), 44100u);
    EXPECT_EQ(takeFrames(54 + 4 * 3 + 2), 3u);  // a frame cut short is none
    EXPECT_EQ(takeFrames(54), 0u);
    // Ten bytes less the 54-byte header would wrap in unsigned arithmetic, so short files must be
    // caught before subtracting.
    EXPECT_EQ(takeFrames(10), 0u);  // shorter than a header
}

TEST(LiveAudioRules, GainInDecibels) {
    EXPECT_DOUBLE_EQ(dbToScalar(0), 1.0);
    // Amplitude gain, 10^(dB/20): -6 gives about 0.501 and -20 gives 0.1.
    EXPECT_NEAR(dbToScalar(-6), 0.501, 0.0005);
    EXPECT_NEAR(dbToScalar(6), 1.995, 0.0005);
    EXPECT_NEAR(dbToScalar(-20), 0.1, 1e-12);
}

TEST(LiveAudioRules, MeterCellsLightByRoundedSteps) {
    struct Case {
        int32_t peak;
        int columns;
        int lit;
    };
    // Ten columns: step 3,276, half a step 1,638.
    const Case cases[] = {
        {0, 10, 0},    {1637, 10, 0},   {1638, 10, 1},    {-1638, 10, 1},  {4913, 10, 1},
        {4914, 10, 2}, {32767, 10, 10}, {-32768, 10, 10}, {16384, 20, 10}, {100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.peak << " over " << c.columns);
        EXPECT_EQ(litCells(c.peak, c.columns), c.lit);
    }
}

TEST(LiveAudioRules, EqualNamesInARowAreNumbered) {
    const std::vector<QString> names = {"Mic", "Mic", "Mic", "Line In", "Mic", "Line In"};
    // Numbering covers only neighbours with the same name and starts afresh after a different one.
    // The fifth entry is therefore plain "Mic" again, and titles in the menu are not necessarily
    // unique.
    const std::vector<QString> titles = {"Mic", "Mic #2", "Mic #3", "Line In", "Mic", "Line In"};
    EXPECT_EQ(inputMenuTitles(names), titles);
    EXPECT_TRUE(inputMenuTitles({}).empty());
}

TEST(LiveAudioRules, AudioCopyBetweenChannelLayouts) {
    struct Case {
        std::vector<float> source;
        uint32_t sourceChannels;
        uint32_t destinationChannels;
        std::vector<float> destination;
    };
    // Channels are matched by position within each frame. Surplus source channels are dropped, and
    // surplus destination channels repeat the last source channel, so 2 to 3 turns 0.1, 0.2 into
    // 0.1, 0.2, 0.2.
    const Case cases[] = {
        {{0.1f, 0.2f}, 1, 2, {0.1f, 0.1f, 0.2f, 0.2f}},                          // mono to stereo
        {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 3, 2, {0.1f, 0.2f, 0.4f, 0.5f}},  // dropped
        {{0.1f, 0.2f, 0.3f, 0.4f}, 2, 3, {0.1f, 0.2f, 0.2f, 0.3f, 0.4f, 0.4f}},  // repeated
        {{0.1f, 0.2f, 0.3f, 0.4f}, 2, 2, {0.1f, 0.2f, 0.3f, 0.4f}},
        {{0.1f, 0.2f}, 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceChannels << " to " << c.destinationChannels);
        const size_t frames = c.source.size() / c.sourceChannels;
        // One extra element holding 9.0 acts as a guard after the output. It also gives the
        // zero-channel case a non-empty buffer.
        std::vector<float> out(frames * c.destinationChannels + 1, 9.0f);
        audioCopy(c.source.data(), c.sourceChannels, out.data(), c.destinationChannels, frames);
        EXPECT_EQ(out.back(), 9.0f);  // nothing beyond
        out.pop_back();
        EXPECT_EQ(out, c.destination);
    }
}

TEST(LiveAudioRules, SamplesAreInputTimesGainClippedAndBigEndian) {
    float buf[] = {0.5f, -0.5f, 0.75f, -0.9f, 0.01f, 0.0f};
    uint8_t out[12] = {};
    // Three interleaved stereo frames, left gain 2.0 and right gain 1.0. The second left sample
    // becomes 1.5 and clips to 32767; the first right one is -0.5 × 32767 = -16383.5, cut to
    // -16383.
    const BlockPeaks peaks = applyGainAndConvert(buf, 3, 2.0, 1.0, out);
    const int16_t expected[] = {32767,
                                -16383,
                                32767,
                                static_cast<int16_t>(-0.9f * 32767.0),
                                static_cast<int16_t>(0.02f * 32767.0),
                                0};
    for (int i = 0; i < 6; ++i) {
        const auto sample = static_cast<int16_t>(out[2 * i] << 8 | out[2 * i + 1]);
        EXPECT_EQ(sample, expected[i]) << i;
    }
    EXPECT_EQ(buf[0], 1.0f);  // stored back after gain
    // Clipping applies to the written sample only; the float buffer keeps the value above full
    // scale.
    EXPECT_EQ(buf[2], 1.5f);
    EXPECT_EQ(peaks.left, 32767);
    // Peaks are magnitudes after gain: the loudest right sample is -29490.
    EXPECT_EQ(peaks.right, 29490);
    // The scale factor is 32767, so -1.0 gives -32767 and only input beyond full scale reaches
    // -32768.
    EXPECT_EQ(toSample(-1.5), -32768);
    EXPECT_EQ(toSample(1.0000001), 32767);
    EXPECT_EQ(toSample(-1.0), -32767);
    EXPECT_EQ(toSample(-0.99999), -32766);  // truncated toward zero
}

}  // namespace
}  // namespace liveaudiorulestest
