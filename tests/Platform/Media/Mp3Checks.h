#pragma once
// Independent checks of MP3 files: what ffprobe reads in them and what ffmpeg decodes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace audiotest {

struct Mp3Stream {
    std::string codec;
    int sampleRate = 0;
    int channels = 0;
    int64_t bitRate = 0;
};

// A 1 kHz sine at half scale, made by sox; `format`: sox's output options (sample size,
// encoding, type).
std::filesystem::path SoxSine(const std::filesystem::path& out, double seconds, int rate,
                              int channels, const std::vector<std::string>& format = {"-b", "16"});

// The first audio stream as ffprobe sees it.
Mp3Stream Probe(const std::filesystem::path& file);

// The file decoded by ffmpeg at its own rate and channel count, as 16-bit samples.
std::vector<int16_t> DecodedSamples(const std::filesystem::path& file);

// 16-bit little-endian bytes as samples.
std::vector<int16_t> Samples(const std::string& s16le);

double Rms(const std::vector<int16_t>& samples);
// Pearson correlation of the first min(a, b) samples.
double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b);
double Decibels(double rms, double reference);

// LAME's start delay at the rate's frame size, in sample frames.
inline constexpr int kLameDelayFrames = 1105;
inline constexpr int kLayer3FrameSamples = 1152;

}  // namespace audiotest
