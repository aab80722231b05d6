#include "tests/Platform/Media/AudioFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

namespace audiotest {

std::filesystem::path Ffmpeg(const std::vector<std::string>& args,
                             const std::filesystem::path& out) {
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out.string());
    const isotest::ToolResult r = isotest::RunTool(argv);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return out;
}

std::filesystem::path Sine(const std::filesystem::path& out, double seconds, int rate, int channels,
                           const std::vector<std::string>& codec) {
    std::vector<std::string> args{"-f",
                                  "lavfi",
                                  "-i",
                                  "sine=frequency=441:sample_rate=" + std::to_string(rate) +
                                      ":duration=" + std::to_string(seconds),
                                  "-ac",
                                  std::to_string(channels)};
    args.insert(args.end(), codec.begin(), codec.end());
    return Ffmpeg(args, out);
}

std::filesystem::path AacOfAbsurdSampleSize(const std::filesystem::path& out) {
    std::filesystem::create_directories(out.parent_path());
    Sine(out, 1.0, 44100, 2, {"-c:a", "aac"});
    std::string bytes;
    {
        std::ifstream in(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // "stsz": box type, version and flags, then the one size every sample has (0: a table).
    const size_t at = bytes.find("stsz");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        bytes.replace(at + 8, 4, std::string("\x7F\xFF\xFF\xF0", 4));
    std::ofstream(out, std::ios::binary | std::ios::trunc) << bytes;
    return out;
}

std::filesystem::path SoxTone(const std::filesystem::path& out, uint64_t frames, int rate,
                              int channels) {
    const isotest::ToolResult r = isotest::RunTool(
        {"sox", "-r", std::to_string(rate), "-n", "-c", std::to_string(channels), "-b", "16",
         out.string(), "synth", std::to_string(frames) + "s", "sine", "440", "vol", "0.5"});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return out;
}

std::filesystem::path WavOf(const std::filesystem::path& out, const std::vector<int16_t>& samples) {
    std::string raw;
    for (const int16_t s : samples) {
        raw.push_back(static_cast<char>(static_cast<uint16_t>(s) & 0xFF));
        raw.push_back(static_cast<char>(static_cast<uint16_t>(s) >> 8));
    }
    const std::filesystem::path rawPath = out.string() + ".raw";
    { std::ofstream(rawPath, std::ios::binary) << raw; }
    const isotest::ToolResult r =
        isotest::RunTool({"sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2",
                          "-L", rawPath.string(), out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return out;
}

std::string FfmpegPcm(const std::filesystem::path& file) {
    const isotest::ToolResult r =
        isotest::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-i", file.string(),
                          "-f", "s16le", "-ar", "44100", "-ac", "2", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return r.output;
}

std::string SoxPcm(const std::filesystem::path& file) {
    const isotest::ToolResult r = isotest::RunTool(
        {"sox", file.string(), "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return r.output;
}

std::string Swapped(std::string bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

}  // namespace audiotest
