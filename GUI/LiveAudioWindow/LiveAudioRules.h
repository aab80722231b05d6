#pragma once
// The live recording's arithmetic, free of threads and windows: the room a recording may
// take, gain, the level meters, the input menu's titles and the sample conversion.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace liveaudio {

constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kDiscSectors = 351000;  // 78 minutes at 75 sectors a second
constexpr uint32_t kMinimumSeconds = 10;   // a recording needs room for this many

// Sectors left on the disc for a list of `numTracks` tracks lasting `totalSeconds` (pauses
// included): the disc's 351,000 less the list and its pauses between tracks; 0 when full.
uint32_t roomLeftSectors(uint64_t totalSeconds, uint32_t numTracks);
// Whole seconds a recording may last on `freeBytes` of disk: 2,352 bytes a sector, 200
// sectors held back, 75 sectors a second.
uint32_t secondsForFreeBytes(uint64_t freeBytes);

// Sample frames of a finished take of `fileSize` bytes: 16-bit stereo after its 54-byte header.
uint64_t takeFrames(uint64_t fileSize);

// 10 to the power decibels / 20.
double dbToScalar(float decibels);

// Lit cells of a meter of `columns` cells for a 16-bit peak (its absolute value counts).
int litCells(int32_t peak, int columns);

// Titles of the input menu for devices named `names` in their order: a name equal to the
// one before it is numbered, "Name #2", "Name #3", ...
std::vector<QString> inputMenuTitles(const std::vector<QString>& names);

// Copies `frames` interleaved frames between channel layouts: a mono source fills every
// destination channel, surplus source channels are dropped, and surplus destination
// channels repeat the last source channel. Nothing for 0 destination channels.
void audioCopy(const float* source, uint32_t sourceChannels, float* destination,
               uint32_t destinationChannels, size_t frames);

// The 16-bit sample of a float after gain: above 1.0 is 32767, below -1.0 is -32768, any
// other value times 32,767 truncated toward zero.
int16_t toSample(double value);

struct BlockPeaks {
    int32_t left = 0;
    int32_t right = 0;
};

// Applies the gains to `frames` stereo frames of `buf` (stored back as floats), writes the
// big-endian 16-bit samples to `out` and answers each channel's peak (0 to 32,768).
BlockPeaks applyGainAndConvert(float* buf, size_t frames, double adjustLeft, double adjustRight,
                               uint8_t* out);

}  // namespace liveaudio
