#include "tests/Platform/Media/AudioFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// The page checksum of an Ogg page (polynomial 0x04C11DB7, no reflection), its own field 0.
uint32_t OggCrc(const std::string& page) {
    uint32_t crc = 0;
    for (const unsigned char byte : page) {
        crc ^= uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The last Ogg page's granule position made `granule`, with the page checksums mended.
void ClaimGranule(const std::filesystem::path& path, uint64_t granule) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 4)) {
        const size_t segments = static_cast<unsigned char>(bytes[at + 26]);
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += static_cast<unsigned char>(bytes[at + 27 + i]);
        const size_t size = 27 + segments + body;
        if (at + size > bytes.size())
            break;
        if (static_cast<unsigned char>(bytes[at + 5]) & 4 || at + size == bytes.size()) {
            for (int i = 0; i < 8; ++i)
                bytes[at + 6 + i] = static_cast<char>((granule >> (8 * i)) & 0xFF);
        }
        for (int i = 0; i < 4; ++i)
            bytes[at + 22 + i] = 0;
        const uint32_t crc = OggCrc(bytes.substr(at, size));
        for (int i = 0; i < 4; ++i)
            bytes[at + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

void ClaimHours(const std::filesystem::path& file) {
    if (file.extension() != ".flac") {
        ClaimGranule(file, uint64_t{1} << 62);
        return;
    }
    // STREAMINFO's total samples, the low 36 bits of its fifth 64-bit field: all ones.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    char bits[5];
    out.seekg(8 + 13);
    out.read(bits, 5);
    bits[0] = static_cast<char>(bits[0] | 0x0F);
    std::fill(bits + 1, bits + 5, '\xFF');
    out.seekp(8 + 13);
    out.write(bits, 5);
}

}  // namespace audiotest
