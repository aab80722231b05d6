/*
 * Stateless sums for a recording: how long it may run, how a block of floats becomes 16-bit
 * samples, and how a peak becomes lit cells. A block goes through audioCopy to get its stereo
 * layout and then through applyGainAndConvert, whose peaks are in the range litCells works with.
 */
#include "GUI/LiveAudioWindow/LiveAudioRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace liveaudio {

uint32_t roomLeftSectors(uint64_t totalSeconds, uint32_t numTracks) {
    uint64_t used = totalSeconds * 75;
    // Pauses lie between tracks, so the first adds none: 2 tracks of 60 seconds in all use 4,500 +
    // 150 sectors and leave 346,350.
    if (numTracks > 0)
        used += static_cast<uint64_t>(numTracks) * 150 - 150;
    return used >= kDiscSectors ? 0 : static_cast<uint32_t>(kDiscSectors - used);
}

uint64_t takeFrames(uint64_t fileSize) {
    constexpr uint64_t kHeaderBytes = 54;
    constexpr uint64_t kFrameBytes = 4;
    return fileSize > kHeaderBytes ? (fileSize - kHeaderBytes) / kFrameBytes : 0;
}

uint32_t secondsForFreeBytes(uint64_t freeBytes) {
    const uint64_t blocks = freeBytes / 2352;
    // Also keeps the unsigned subtraction below from wrapping.
    if (blocks <= 200)
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>((blocks - 200) / 75, UINT32_MAX));
}

double dbToScalar(float decibels) {
    return std::pow(10.0, static_cast<double>(decibels) / 20.0);
}

int litCells(int32_t peak, int columns) {
    if (columns <= 0)
        return 0;
    // With 20 columns a step is 1638, and half of it is added to round: a peak of 818 lights
    // nothing, 819 one cell and 32767 all 20.
    const int32_t step = 32767 / columns;
    if (step == 0)
        return columns;
    const int32_t magnitude = std::abs(peak);
    return std::min<int32_t>((magnitude + step * 5 / 10) / step, columns);
}

std::vector<QString> inputMenuTitles(const std::vector<QString>& names) {
    std::vector<QString> titles;
    int run = 1;
    for (size_t i = 0; i < names.size(); ++i) {
        // Only neighbours are compared: A, A, B, A becomes A, A #2, B, A.
        run = i > 0 && names[i] == names[i - 1] ? run + 1 : 1;
        titles.push_back(run == 1 ? names[i] : QStringLiteral("%1 #%2").arg(names[i]).arg(run));
    }
    return titles;
}

void audioCopy(const float* source, uint32_t sourceChannels, float* destination,
               uint32_t destinationChannels, size_t frames) {
    if (destinationChannels == 0)
        return;
    const uint32_t widest = std::max(sourceChannels, destinationChannels);
    float carried = 0.0f;
    for (size_t f = 0; f < frames; ++f) {
        // Runs to the wider layout so that surplus source samples are still read; otherwise the
        // next frame would start at the wrong one.
        for (uint32_t k = 0; k < widest; ++k) {
            if (k < sourceChannels)
                carried = *source++;
            if (k < destinationChannels)
                *destination++ = carried;
        }
    }
}

int16_t toSample(double value) {
    if (value > 1.0)
        return 32767;
    if (value < -1.0)
        return -32768;
    return static_cast<int16_t>(value * 32767.0);
}

namespace {

int32_t StoreSample(float* at, double gain, uint8_t* out) {
    // The float is stored back with its gain but unclamped; only the 16-bit sample is limited.
    const double product = static_cast<double>(*at) * gain;
    *at = static_cast<float>(product);
    const int16_t sample = toSample(product);
    const auto bits = static_cast<uint16_t>(sample);
    out[0] = static_cast<uint8_t>(bits >> 8);
    out[1] = static_cast<uint8_t>(bits & 0xFF);
    return std::abs(static_cast<int32_t>(sample));
}

}  // namespace

BlockPeaks applyGainAndConvert(float* buf, size_t frames, double adjustLeft, double adjustRight,
                               uint8_t* out) {
    BlockPeaks peaks;
    for (size_t f = 0; f < frames; ++f) {
        // Frame f has its floats at 2f and 2f + 1 and its bytes from 4f on, left before right.
        peaks.left = std::max(peaks.left, StoreSample(buf + 2 * f, adjustLeft, out + 4 * f));
        peaks.right =
            std::max(peaks.right, StoreSample(buf + 2 * f + 1, adjustRight, out + 4 * f + 2));
    }
    return peaks;
}

}  // namespace liveaudio
