#pragma once
// Audio files made at test time with ffmpeg and sox, and independent decodes to compare with.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace audiotest {

// Runs ffmpeg (quiet, overwriting) with `args` followed by `out`; fails the test on error.
std::filesystem::path Ffmpeg(const std::vector<std::string>& args,
                             const std::filesystem::path& out);

// A sine of `seconds` at `rate` Hz with `channels` channels, encoded by ffmpeg's `codec` args.
std::filesystem::path Sine(const std::filesystem::path& out, double seconds, int rate, int channels,
                           const std::vector<std::string>& codec = {});

// An AAC file in MP4 (".m4a") whose sample table gives every sample an absurd size: it opens
// and has a duration, but no sample can be read, so it decodes to nothing.
std::filesystem::path AacOfAbsurdSampleSize(const std::filesystem::path& out);

// A 16-bit WAV of exactly `frames` frames of a sine, made by sox.
std::filesystem::path SoxTone(const std::filesystem::path& out, uint64_t frames, int rate,
                              int channels);

// A 16-bit stereo 44,100 Hz WAV holding these interleaved samples, made by sox.
std::filesystem::path WavOf(const std::filesystem::path& out, const std::vector<int16_t>& samples);

// The file decoded by ffmpeg to 44,100 Hz stereo s16le, the way a burn wants it.
std::string FfmpegPcm(const std::filesystem::path& file);

// The file's own samples as sox reads them: 16-bit signed little-endian, raw.
std::string SoxPcm(const std::filesystem::path& file);

// Makes a FLAC file's STREAMINFO claim 2^36 - 1 samples, or an Ogg file's last page a granule
// position of 2^62 (its checksum mended): hours claimed by a file of seconds.
void ClaimHours(const std::filesystem::path& file);

// Swaps each 16-bit sample's bytes.
std::string Swapped(std::string bytes);

}  // namespace audiotest
