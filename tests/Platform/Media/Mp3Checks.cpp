/*
 * Makes test tones with sox, reads files back with ffprobe and ffmpeg, and holds the arithmetic
 * for comparing signals. Decoded bytes pass through Samples and then to Rms or Correlation, and
 * two Rms results can be set against each other in Decibels. A tool that fails is recorded as a
 * non-fatal test failure, so the helper still returns, with a result built from whatever output
 * there was.
 */
#include "tests/Platform/Media/Mp3Checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

namespace audiotest {

std::filesystem::path SoxSine(const std::filesystem::path& out, double seconds, int rate,
                              int channels, const std::vector<std::string>& format) {
    std::vector<std::string> argv{
        "sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels)};
    // sox applies options to the file name that follows them, so the format must come before the
    // output path, and the synth and vol effects after it.
    argv.insert(argv.end(), format.begin(), format.end());
    for (const std::string& arg :
         {out.string(), std::string("synth"), std::to_string(seconds), std::string("sine"),
          std::string("1000"), std::string("vol"), std::string("0.5")})
        argv.push_back(arg);
    const isotest::ToolResult r = isotest::RunTool(argv);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return out;
}

Mp3Stream Probe(const std::filesystem::path& file) {
    const isotest::ToolResult r = isotest::RunTool(
        {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
         "stream=codec_name,sample_rate,channels,bit_rate", "-of", "default=nw=1", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    Mp3Stream stream;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        // Each useful line is key=value. A field that is missing, or whose value is not a number,
        // ends up as 0.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "codec_name")
            stream.codec = value;
        else if (key == "sample_rate")
            stream.sampleRate = std::atoi(value.c_str());
        else if (key == "channels")
            stream.channels = std::atoi(value.c_str());
        else if (key == "bit_rate")
            stream.bitRate = std::atoll(value.c_str());
    }
    return stream;
}

std::vector<int16_t> Samples(const std::string& s16le) {
    // An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<int16_t> samples(s16le.size() / 2);
    // The casts to uint8_t stop a byte such as 0xFF from being sign-extended over the other half.
    // Bytes 00 80 become 0x8000, which is -32768.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(s16le[2 * i]) |
                                          static_cast<uint8_t>(s16le[2 * i + 1]) << 8);
    return samples;
}

std::vector<int16_t> DecodedSamples(const std::filesystem::path& file) {
    const isotest::ToolResult r = isotest::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-threads",
                                                    "1", "-i", file.string(), "-f", "s16le", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return Samples(r.output);
}

double Rms(const std::vector<int16_t>& samples) {
    if (samples.empty())
        return 0;
    double sum = 0;
    // Summing in double avoids integer overflow, as one full-scale square is already 2^30. For {3,
    // -4} the result is sqrt(25 / 2), about 3.54.
    for (const int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    if (n == 0)
        return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    // With the means removed, a constant offset or a change of gain does not matter: b = 2a + 5
    // still gives 1.
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = a[i] - ma, y = b[i] - mb;
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    // A constant signal has no variance, so it yields 0 instead of a division by zero.
    return aa == 0 || bb == 0 ? 0 : ab / std::sqrt(aa * bb);
}

double Decibels(double rms, double reference) {
    // Half the reference level gives about -6.02 dB; silence against a non-zero reference gives
    // minus infinity.
    return 20.0 * std::log10(rms / reference);
}

}  // namespace audiotest
